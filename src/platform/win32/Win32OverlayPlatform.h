#pragma once

// Installs the Win32 windows, timers and layered-window drawing behind the
// covers; the program's start-up calls it once on the GUI thread.
void installWin32OverlayPlatform();
