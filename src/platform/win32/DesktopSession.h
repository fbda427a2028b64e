#pragma once

// Whether the overlay windows are to be windows the desktop's window manager
// keeps, so that it stacks each with its table. That is wanted under Wine on
// a desktop with a window manager, and only there: on Windows the owner
// relationship already stacks them; and on an X server without a window
// manager Wine makes the thread that hides such a window wait two seconds for
// a manager's answer that never comes.
//
// Wine does not say whether a manager runs. A desktop session does: the
// session that starts a desktop names it (XDG_CURRENT_DESKTOP, DESKTOP_SESSION),
// and Wine passes the session's environment on to the program. Without a name
// the overlay windows are made as they are for no manager: they float above
// every window, as they always did under Wine, but nothing waits.
bool windowManagerKeepsWindows();
