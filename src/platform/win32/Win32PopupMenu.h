#pragma once

#include "platform/PopupMenu.h"

// The system pop-up menu, owned by the hidden main frame, for the platform bundle.
PopupMenuPlatform& win32PopupMenu();
