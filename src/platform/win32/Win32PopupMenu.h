#pragma once

#include <memory>

#include "platform/PopupMenu.h"

// The system pop-up menu, run on a thread of its own, for the platform bundle.
PopupMenuPlatform& win32PopupMenu();
// A menu platform of its own (its own thread), for the Windows tests.
std::unique_ptr<PopupMenuPlatform> makeWin32PopupMenu();
