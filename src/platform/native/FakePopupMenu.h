#pragma once

#include <functional>
#include <vector>

#include "platform/PopupMenu.h"

// A pop-up menu for native tests: it records every menu shown and answers with
// a chosen id. whileOpen runs inside the call, as work the system's modal loop
// would dispatch while the menu is up (a hand arriving, the table closing).
class FakePopupMenu : public PopupMenuPlatform {
public:
    struct Shown {
        std::vector<PopupMenuEntry> entries;
        Point at;
    };

    int showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen) override;

    int choice = 0;
    std::function<void()> whileOpen;
    std::vector<Shown> shown;
};
