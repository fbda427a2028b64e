#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"

// One line of a pop-up menu: a label "-" with id 0 is a separator; a non-empty
// submenu makes the line a sub-menu header (id 0).
struct PopupMenuEntry {
    std::string label;
    int id = 0;
    std::vector<PopupMenuEntry> submenu;
};

// The system's own pop-up menu, owned by the hidden main frame. It runs a modal
// loop on the GUI thread: the call returns when the menu closes.
class PopupMenuPlatform {
public:
    virtual ~PopupMenuPlatform() = default;
    // Shows the menu with its top-left corner at the screen point and returns
    // the chosen entry's id, or 0 when the menu was dismissed or could not open.
    virtual int showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen) = 0;
};

// The installed platform bundle's pop-up menu; throws when none is installed.
PopupMenuPlatform& popupMenuPlatform();

// The window that owns the menu: the hidden main frame, which the program
// names once it exists and takes back (0) before it goes. With no owner the
// menu does not open.
void setPopupMenuOwner(WindowHandle owner);
WindowHandle popupMenuOwner();
