/*
 * Checks the table menu item: the entries it offers, the ids behind them and the line each command
 * sends. hand() turns a finished hand into a text starting with "#" and the hand's number, and the
 * marking command later reads the number back out of that text. The same choices come in two
 * shapes, a pop-up with submenus and a flat list for the menu window, and both use the same ids.
 * Separators are entries labelled "-".
 */
#include "items/ItemsTestSupport.h"

#include "items/TableItemServerMenu.h"
#include "platform/native/SoftwareCanvas.h"

namespace {

using MenuEntry = TableItemServerMenu::MenuEntry;

std::vector<std::string> labelsOf(const std::vector<MenuEntry>& entries)
{
    std::vector<std::string> labels;
    for (const MenuEntry& entry : entries)
        labels.push_back(entry.label);
    return labels;
}

std::vector<int> idsOf(const std::vector<MenuEntry>& entries)
{
    std::vector<int> ids;
    for (const MenuEntry& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

} // namespace

class ItemsMenuTest : public ItemsTest {};

TEST_F(ItemsMenuTest, HandBuildsReviewEntries)
{
    struct Case {
        const char* handId;
        const char* board;
        const char* tag;
        const char* players;
        const char* entry;
    };
    // Players are split at ";" and their fields at ":", as name, amount and an optional word shown
    // in brackets; quotes keep both signs inside a name. A player without an amount is left out,
    // so "Solo;Bo:3;;" lists only Bo. With nobody left the round brackets go too, but the blank
    // before them stays. An empty board reads "no flop".
    const Case cases[] = {
        {"12345", "AhKd2c", "", "\"Bob;x:y\":40;Carl:12", "#12345 [AhKd2c] (Bob;x:y won 40, Carl won 12)"},
        {"7", "", "", "", "#7 [no flop] "},
        {"7", "", "big", "Ann:5:all-in", "#7 [big] [no flop] (Ann [all-in] won 5)"},
        {"8", "Td9d", "", "Solo;Bo:3;;", "#8 [Td9d] (Bo won 3)"},
        {"9", "", "", "Solo", "#9 [no flop] "},
        {"10", "", "", "\"Q:4", "#10 [no flop] "}, // an unclosed quote swallows the rest
        {"11", "", "", "\":1", "#11 [no flop] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TableItemServerMenu menu(2, 0, false, menuPorts);
        menu.hand(c.handId, c.board, c.tag, c.players);
        const Array<std::string> hands = menu.getReviewHands();
        ASSERT_EQ(hands.count(), 1);
        EXPECT_EQ(hands.at(0), c.entry);
    }
}

TEST_F(ItemsMenuTest, MenuOffersTheLastFiveHandsNewestFirst)
{
    TableItemServerMenu menu(2, 0, false, menuPorts);
    const Array<std::string> before = menu.getReviewHands();
    // Six hands are one more than the list keeps, so hand 1 drops out.
    for (int hand = 1; hand <= 6; ++hand)
        menu.hand(std::to_string(hand), "", "", "");
    EXPECT_EQ(before.count(), 0); // earlier copies are not changed under their holders
    const std::vector<MenuEntry> entries = menu.popupMenuEntries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[5].label, "-");
    EXPECT_EQ(entries[6].label, "Mark Hand for Review");
    EXPECT_EQ(labelsOf(entries[6].submenu),
              (std::vector<std::string>{"#6 [no flop] ", "#5 [no flop] ", "#4 [no flop] ", "#3 [no flop] ",
                                        "#2 [no flop] "}));
    // Ids count from the oldest hand kept while the list shows the newest first, so they run
    // downwards: 6762 is hand 2 and 6766 is hand 6. Numbering them in display order would mark the
    // wrong hand.
    EXPECT_EQ(idsOf(entries[6].submenu), (std::vector<int>{6766, 6765, 6764, 6763, 6762}));

    menu.runMenuCommand(6762);
    menu.runMenuCommand(6766);
    EXPECT_EQ(sentLines(), (std::vector<std::string>{"2\tWindowUpdater\tmarkHand\t2", "2\tWindowUpdater\tmarkHand\t6"}));
}

TEST_F(ItemsMenuTest, TreatAsEntriesFollowTheFlags)
{
    struct Case {
        int flags;
        std::vector<std::string> treatAs; // empty: no "Treat as" part at all
    };
    // Comparing 0x18 with 0x38 shows that 0x20 adds the "5 Max" entry. 0x01 adds none of the sizes
    // but still brings the part with "Treat as Normal", which only 0 leaves out.
    const Case cases[] = {
        {0, {}},
        {0x18, {"Treat as 6 Max", "Treat as 2 Max", "-", "Treat as Normal"}},
        {0x38, {"Treat as 6 Max", "Treat as 5 Max", "Treat as 2 Max", "-", "Treat as Normal"}},
        {0x01, {"-", "Treat as Normal"}},
    };
    const std::vector<std::string> commands = {"Configure Statistics", "Save Layout", "Reset", "-",
                                               "Show Last Hand"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TableItemServerMenu menu(2, c.flags, false, menuPorts);
        const std::vector<MenuEntry> popup = menu.popupMenuEntries();
        std::vector<std::string> flat = commands;
        if (c.treatAs.empty()) {
            EXPECT_EQ(labelsOf(popup), commands);
        } else {
            ASSERT_EQ(popup.size(), 7u);
            EXPECT_EQ(popup[5].label, "-");
            EXPECT_EQ(popup[6].label, "&Treat as");
            EXPECT_EQ(labelsOf(popup[6].submenu), c.treatAs);
            flat.push_back("-");
            // The window has no submenus, so the same entries follow one more separator at the top
            // level.
            flat.insert(flat.end(), c.treatAs.begin(), c.treatAs.end());
        }
        EXPECT_EQ(labelsOf(menu.menuWindowEntries()), flat);
    }
}

TEST_F(ItemsMenuTest, MenuWindowListKeepsLabelsAndIdsInStep)
{
    TableItemServerMenu menu(4, 0x38, true, menuPorts);
    menu.hand("987", "", "", "");
    const std::vector<MenuEntry> entries = menu.menuWindowEntries();
    // An id belongs to its command, not to its place in the list: 6754 and 6756 have no entry
    // here, and separators carry 0. Dropping an entry therefore does not shift the others.
    EXPECT_EQ(idsOf(entries),
              (std::vector<int>{6752, 6753, 6755, 0, 6757, 0, 6758, 6759, 6760, 0, 6761, 0, 6762}));
    EXPECT_EQ(entries.back().label, "Mark for Review: #987 [no flop] ");
    for (const MenuEntry& entry : entries)
        EXPECT_EQ(entry.label == "-", entry.id == 0) << entry.label;
    // Entry 10 is "Treat as Normal", which is sent as size 0.
    menu.runMenuCommand(entries[10].id);
    menu.runMenuCommand(entries.back().id);
    EXPECT_EQ(sentLines(), (std::vector<std::string>{"4\tWindowUpdater\ttreatAs\t0", "4\tWindowUpdater\tmarkHand\t987"}));
}

TEST_F(ItemsMenuTest, CommandsSendTheirPayloadToTheOwningTable)
{
    struct Case {
        int id;
        const char* payload; // nullptr: nothing is sent
    };
    // Ids from 6762 on index the hands passed in. With two hands, 6762 and 6763 send their
    // numbers, while 6764 is past the end and sends nothing. The number is found with or without
    // text after it, as "#987 [no flop] " and "#5" show.
    const Case cases[] = {
        {6752, "config"},     {6753, "save"},        {6754, nullptr},       {6755, "reset"},
        {6756, nullptr},      {6757, "review"},      {6758, "treatAs\t6"},  {6759, "treatAs\t5"},
        {6760, "treatAs\t2"}, {6761, "treatAs\t0"},  {6762, "markHand\t987"}, {6763, "markHand\t5"},
        {6764, nullptr},      {6767, nullptr},       {0, nullptr},          {-1, nullptr},
    };
    Array<std::string> hands;
    hands.add("#987 [no flop] ");
    hands.add("#5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const size_t before = sentLines().size();
        // This form needs no menu object: the table id, the hands and the outbox are passed in.
        TableItemServerMenu::runMenuCommand(c.id, 11, hands, outbox);
        const std::vector<std::string> lines = sentLines();
        if (!c.payload) {
            EXPECT_EQ(lines.size(), before);
            continue;
        }
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), std::string("11\tWindowUpdater\t") + c.payload);
    }
}

TEST_F(ItemsMenuTest, IconGivesSizeAndIsDrawnAtItsCorner)
{
    const Colour blue = Colour::fromRgb(30, 60, 200);
    // The icon must be there before the menu is made, since the menu takes its size from it.
    addImage(TableItemServerMenu::kIcon, solidImage(20, 14, blue));
    TableItemServerMenu menu(2, 0, false, menuPorts);
    // The 2 passed in is the table that commands are sent for, not the item's own id.
    EXPECT_EQ(menu.getId(), -1);
    EXPECT_EQ(menu.getTypeName(), "TableItemMenu");
    EXPECT_EQ(menu.getSize(), (Size{20, 14}));
    EXPECT_TRUE(menu.canMove(3, 3));
    SoftwareCanvas canvas(30, 30);
    menu.draw(canvas, 4, 5, 20, 14, 0);
    EXPECT_EQ(canvas.pixel(4, 5), 0xFF000000u | pixelFromColour(blue));
    // The icon's last pixel is 4 + 20 - 1 = 23 across and 5 + 14 - 1 = 18 down.
    EXPECT_EQ(canvas.pixel(23, 18), 0xFF000000u | pixelFromColour(blue));
    EXPECT_EQ(canvas.pixel(24, 18), 0u);

    decoder.images.clear();
    // Emptying the decoder alone is not enough, as the icon loaded above could still come from the
    // bitmap cache.
    BitmapManager::instance().clear();
    TableItemServerMenu bare(2, 0, false, menuPorts);
    EXPECT_EQ(bare.getSize(), (Size{0, 0}));
}
