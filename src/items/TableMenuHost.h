#pragma once

#include <functional>
#include <vector>

#include "core/Geometry.h"
#include "platform/PopupMenu.h"

// What the menu icon needs from the table it belongs to. The table's HUD
// implements it; the icon and every menu it opens hold it weakly, so a HUD
// that is gone is never touched.
class TableMenuHost {
public:
    virtual ~TableMenuHost() = default;
    // False once the client has deleted the table: a choice made in a menu
    // opened before then is dropped.
    virtual bool isTableOpen() const = 0;
    // Opens the flat menu window over the table's cover at a screen point, on
    // the GUI thread's next tick; the listener is told the chosen command id.
    // False when the table has no cover to own it.
    virtual bool openMenuWindow(Point at, std::vector<PopupMenuEntry> entries,
                                std::function<void(int commandId)> listener) = 0;
};
