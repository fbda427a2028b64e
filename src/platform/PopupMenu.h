#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Geometry.h"

class GuiWorkQueue;

// One line of a pop-up menu: a label "-" with id 0 is a separator; a non-empty
// submenu makes the line a sub-menu header (id 0).
struct PopupMenuEntry {
    std::string label;
    int id = 0;
    std::vector<PopupMenuEntry> submenu;
};

// The system's own pop-up menu. It runs on a thread of its own, whose input
// state is shared with no table: a cover is owned by its table, so the GUI
// thread shares the tables' input state, and the menu's activation and
// capture would there wait for a table's thread (forever, on a frozen one).
class PopupMenuPlatform {
public:
    // Told the chosen entry's id, or 0 when the menu was dismissed, replaced or
    // could not open. Runs on the GUI thread, queued through the caller's queue.
    using Chosen = std::function<void(int id)>;

    virtual ~PopupMenuPlatform() = default;
    // GUI thread; returns at once. Shows the menu with its top-left corner at
    // the screen point; a menu still open is closed first (it is told 0).
    virtual void showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen, GuiWorkQueue& answers,
                               Chosen chosen) = 0;
    // The exit: closes a menu still open and ends its thread. A choice not yet
    // delivered is dropped. GUI thread.
    virtual void closePopupMenus() {}
};

// The installed platform bundle's pop-up menu; throws when none is installed.
PopupMenuPlatform& popupMenuPlatform();
