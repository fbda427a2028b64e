#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Array.h"
#include "items/ClientOutbox.h"
#include "items/TableItemServer.h"
#include "items/TableMenuHost.h"
#include "platform/GuiWorkQueue.h"
#include "platform/Image.h"
#include "platform/PointerPlatform.h"
#include "platform/PopupMenu.h"

// What the menu icon is handed: outbox, where the commands go; answers, the
// GUI thread's queue, through which the pop-up menu's choice comes back; the
// pointer, where the menu opens; and the system's pop-up menu. All live from
// start-up to exit, longer than any menu.
struct TableMenuPorts {
    ClientOutbox& outbox;
    GuiWorkQueue& answers;
    PointerPlatform& pointer;
    PopupMenuPlatform& menus;
};

// The table's menu icon, item 0 of every table HUD. Its menu sends the client
// commands addressed to the owning table, a choice of how to treat the table's
// seat count, and the last hands of the table for review.
class TableItemServerMenu : public TableItemServer {
public:
    static constexpr const char* kIcon = "/Data/Images/Icons/hud_main.png";

    enum Command : int {
        ConfigureStatistics = 6752,
        SaveLayout = 6753,
        Reset = 6755,
        ShowLastHand = 6757,
        TreatAs6Max = 6758,
        TreatAs5Max = 6759,
        TreatAs2Max = 6760,
        TreatAsNormal = 6761,
        MarkHandFirst = 6762, // + n for review entry n
    };
    static constexpr int kMaxReviewHands = 5;
    // treatAsFlags masks: which "Treat as" entries the menu offers.
    static constexpr int kOffer6Max = 0x08;
    static constexpr int kOffer2Max = 0x10;
    static constexpr int kOffer5Max = 0x20;

    using MenuEntry = PopupMenuEntry;

    // owner: the table that holds the icon, held weakly (none in some tests).
    TableItemServerMenu(int ownerTableId, int treatAsFlags, bool useMenuWindow, const TableMenuPorts& ports,
                        std::weak_ptr<TableMenuHost> owner = {});

    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    // The size is the icon's; (0, 0) without one, so a missing icon cannot be hit.
    void calculate() override;
    // Opens the table's menu, wherever the icon is clicked: the system pop-up menu
    // (on the GUI thread; returns once it has closed and the choice has run), or
    // the flat menu window for polled tables, which opens at a later tick.
    bool onClick(int x, int y, int flag) override;
    std::string getTypeName() const override;

    // Adds a review entry "#id [tag] [board] (name won amount, ...)", keeping the last five.
    void hand(const std::string& handId, const std::string& board, const std::string& tag,
              const std::string& players);

    // Carries out a chosen command with this icon's owner and current review list.
    void runMenuCommand(int commandId);
    // Sends the command's message to the client for the table ownerTableId; review ids
    // look their entry up in reviewHands. Unknown ids, and review ids beyond the list, send nothing.
    static void runMenuCommand(int commandId, int ownerTableId, const Array<std::string>& reviewHands,
                               ClientOutbox& outbox);
    // A choice made in an open menu: carried out only while the owning HUD still
    // exists, since the table may have closed while the menu was open.
    static void runChosenCommand(int commandId, int ownerTableId, const std::weak_ptr<TableMenuHost>& owner,
                                 const Array<std::string>& reviewHands, ClientOutbox& outbox);

    // The menu as a pop-up menu shows it (sub-menus "&Treat as" and "Mark Hand for Review").
    std::vector<MenuEntry> popupMenuEntries() const { return popupMenuEntries(getReviewHands()); }
    std::vector<MenuEntry> popupMenuEntries(const Array<std::string>& reviewHands) const;
    // The same menu as one flat list, for the menu window of polled tables.
    std::vector<MenuEntry> menuWindowEntries() const { return menuWindowEntries(getReviewHands()); }
    std::vector<MenuEntry> menuWindowEntries(const Array<std::string>& reviewHands) const;

    Array<std::string> getReviewHands() const; // a copy, oldest first
    int getOwnerTableId() const { return ownerTableId_; }
    int getTreatAsFlags() const { return treatAsFlags_; }
    bool usesMenuWindow() const { return useMenuWindow_; }

private:
    void popUpMenu(const Array<std::string>& reviewHands);
    void launchMenuWindow(const Array<std::string>& reviewHands);

    const int ownerTableId_;
    ClientOutbox& outbox_;
    GuiWorkQueue& answers_;
    PointerPlatform& pointer_;
    PopupMenuPlatform& menus_;
    const std::weak_ptr<TableMenuHost> owner_;
    const int treatAsFlags_;
    const bool useMenuWindow_;
    const Bitmap icon_;
    Array<std::string> reviewHands_; // guarded by the item lock
};
