#pragma once

#include <windows.h>

// Under Wine on a desktop with a window manager, the overlay windows are the
// manager's to stack (DesktopSession.h): each is a transient of its owner, which
// the manager keeps directly over its owner and under whatever is in front of it.
//
// Two things follow from how Wine maps such a window.
// - Before it maps a window the manager keeps, Wine asks the window's owner,
//   with a window-position call that waits for the owner's thread, to be kept
//   by the manager too. For a cover that owner is the table, a window of
//   another process that may not be answering: so a cover whose owner lives in
//   another process is shown only once its owner has answered a message sent
//   without waiting. Hiding it drops a show still waiting for that answer.
// - A click on such a window makes the manager raise that window alone, over
//   every window, while its table stays behind. A window shown again is put
//   back directly over its owner, so the click is answered by hiding and
//   showing the cover once the button is let go (not at the press: a hidden
//   window would lose the capture of a drag).
// Windows that no manager keeps (on Windows, and under Wine without a window
// manager) are left to these calls as they are.

// The window-position call for one of the program's windows, made now or, for a
// show that must wait for the owner, once the owner has answered. False (with
// the last error) when the call made now failed.
bool positionOverlayWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

// Puts a clicked cover back over its table, where the manager raised it.
void restackAfterClick(HWND window);
