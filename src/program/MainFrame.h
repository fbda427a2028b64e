#pragma once

#include <windows.h>

class HudWindowMain;

// The hidden main frame window: never shown, it carries the 100 ms timer that
// drives HudWindowMain's tick (the table menu has a thread and an owner
// window of its own: Win32PopupMenu).
namespace MainFrame {

// Creates the window and starts its timer; null (logged) on failure.
HWND create(HINSTANCE instance, HudWindowMain& frame);

} // namespace MainFrame
