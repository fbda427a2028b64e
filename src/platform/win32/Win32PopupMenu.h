#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "platform/PopupMenu.h"

// How the menu thread makes the hidden window that owns its menus: null (with
// the system's last error) when it cannot. Called on the menu thread.
using MenuOwnerFactory = std::function<HWND()>;
// The real one: a window of the program's own owner class, registered by the first menu.
HWND makeMenuOwnerWindow();

// The system pop-up menu, run on a thread of its own, for the platform bundle.
PopupMenuPlatform& win32PopupMenu();
// A menu platform of its own (its own thread), for the Windows tests.
std::unique_ptr<PopupMenuPlatform> makeWin32PopupMenu(MenuOwnerFactory makeOwner = &makeMenuOwnerWindow);
