#pragma once

#include <windows.h>

#include <vector>

#include "platform/OverlayPlatform.h"

// The monitors and their scales. Every entry point newer than Windows 7 is
// looked up at run time, so the program still starts where it is missing.

// The dots per inch of the screen as a whole (the system DPI), read once.
int systemDpi();

// The dots per inch at which a window's pixels reach the player (never 0):
// - a per-monitor aware window draws for its monitor's DPI and says so
//   (GetDpiForWindow);
// - a window that is not (DPI-unaware or system-aware) is stretched by the
//   system to its monitor's scale, while GetDpiForWindow would report 96 or
//   the system DPI: its monitor's effective DPI (shcore GetDpiForMonitor)
//   is what the player sees it at;
// - without either, the system DPI.
int windowDpi(HWND window);

// Every monitor with its work area, in the order the system lists them.
bool listMonitorAreas(std::vector<MonitorArea>& monitors);
