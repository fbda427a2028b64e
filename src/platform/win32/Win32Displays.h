#pragma once

#include <windows.h>

#include <vector>

#include "platform/OverlayPlatform.h"

// The monitors and their scales. Every entry point newer than Windows 7 is
// looked up at run time, so the program still starts where it is missing.

// The dots per inch of the screen as a whole (the system DPI), read once.
int systemDpi();

// The dots per inch at which a window's pixels reach the player (never 0):
// the effective DPI of the monitor it is on (shcore GetDpiForMonitor, Windows
// 8.1 on). A per-monitor aware window draws for exactly that DPI; a DPI-unaware
// or system-aware one is stretched to it by the system, while GetDpiForWindow
// would report 96 or the system DPI for it, the scale it draws at before the
// stretch. Without shcore, GetDpiForWindow (not there either before Windows 10
// 1607), else the system DPI.
int windowDpi(HWND window);

// Every monitor with its work area, in the order the system lists them.
bool listMonitorAreas(std::vector<MonitorArea>& monitors);
