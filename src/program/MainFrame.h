#pragma once

#include <windows.h>

class HudWindowMain;

// The hidden main frame window: never shown, it carries the 100 ms timer that
// drives HudWindowMain's tick and owns the table's context menu.
namespace MainFrame {

// Creates the window and starts its timer; null (logged) on failure.
HWND create(HINSTANCE instance, HudWindowMain& frame);

} // namespace MainFrame
