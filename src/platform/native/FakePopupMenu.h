#pragma once

#include <functional>
#include <vector>

#include "platform/PopupMenu.h"

// A pop-up menu for native tests: it records every menu shown and answers with
// a chosen id. whileOpen runs before the answer, as work the GUI thread does
// while the menu is up on its own thread (a hand arriving, the table closing).
// The answer comes inside the call, unless held: then answerHeld gives it.
class FakePopupMenu : public PopupMenuPlatform {
public:
    struct Shown {
        std::vector<PopupMenuEntry> entries;
        Point at;
    };

    void showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen, GuiWorkQueue& answers,
                       Chosen chosen) override;
    // Answers the menus shown while holdAnswers was set, in order, with choice.
    void answerHeld();

    int choice = 0;
    bool holdAnswers = false;
    std::vector<Chosen> held;
    std::function<void()> whileOpen;
    std::vector<Shown> shown;
};
