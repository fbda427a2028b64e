#pragma once

#include "platform/OverlayPlatform.h"

// The Win32 windows, timers and layered-window drawing behind the overlay, for
// the platform bundle; used on the GUI thread that installs it.
OverlayPlatform& win32OverlayPlatform();
