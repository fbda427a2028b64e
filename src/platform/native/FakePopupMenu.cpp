/*
 * Records each menu, then either keeps its callback for answerHeld or runs whileOpen and answers
 * inside the call.
 */
#include "platform/native/FakePopupMenu.h"

void FakePopupMenu::showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen, GuiWorkQueue&,
                                  Chosen chosen)
{
    shown.push_back({entries, screen});
    if (holdAnswers) {
        held.push_back(std::move(chosen));
        return;
    }
    if (whileOpen)
        whileOpen();
    if (chosen)
        chosen(choice);
}

void FakePopupMenu::answerHeld()
{
    std::vector<Chosen> answers;
    // Emptied first, so a menu that a callback shows and holds waits for the next answerHeld.
    answers.swap(held);
    for (Chosen& chosen : answers)
        if (chosen)
            chosen(choice);
}
