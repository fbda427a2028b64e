#pragma once

#include <windows.h>

// Closes one window when the user presses the left button anywhere outside it,
// on any program's window: how a popup that never takes the focus still goes
// away when the player clicks elsewhere. A low-level mouse hook, installed on
// the GUI thread (whose message loop runs it) only while a window is watched.
void watchClicksOutside(HWND window);
// Stops watching window; a newer watched window stays watched.
void unwatchClicksOutside(HWND window);
