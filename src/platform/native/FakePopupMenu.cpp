#include "platform/native/FakePopupMenu.h"

int FakePopupMenu::showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen)
{
    shown.push_back({entries, screen});
    if (whileOpen)
        whileOpen();
    return choice;
}
