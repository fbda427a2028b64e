#pragma once

#include <windows.h>

// Under Wine on a desktop with a window manager, the overlay windows are the
// manager's to stack: each is a transient of its owner, which the manager keeps
// directly over its owner and under whatever is in front of it. One action of
// the manager's breaks that: a click on such a window makes the manager raise
// that window alone, over every window, while its table stays behind. A window
// shown again is put back directly over its owner, so the click is answered by
// hiding and showing the window once the button is let go (not at the press: a
// hidden window would lose the capture of a drag). Windows itself raises nothing
// on such a click, so there nothing is done.
void restackAfterClick(HWND window);
