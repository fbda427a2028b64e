#pragma once

#include <windows.h>

// Closes a window when the user presses the left button anywhere outside it,
// on any program's window: how a popup or the menu window, which never take
// the focus, still go away when the player clicks elsewhere. Several windows
// may be watched at once (a popup and a menu). A low-level mouse hook,
// installed on the GUI thread (whose message loop runs it) only while a window
// is watched. GUI thread only.
void watchClicksOutside(HWND window);
// Stops watching window; the others stay watched.
void unwatchClicksOutside(HWND window);
