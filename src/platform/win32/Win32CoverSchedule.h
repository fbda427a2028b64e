#pragma once

#include "platform/CoverSchedulePlatform.h"

// The GUI thread's cover schedule, for the platform bundle: one hidden message
// window with one timer for every cover, the wake-up other threads post to it,
// and the system's window-event hooks. Used on the GUI thread that installs it.
CoverSchedulePlatform& win32CoverSchedulePlatform();
