/*
 * Tests behaviour that table items share: which popup they offer, how markup is taken out of their
 * tooltips, and which moves are told to the client. Each test sets up an item directly and asks it
 * for the result; for moves, the lines that went through the fixture's outbox are read as well.
 */
#include "items/ItemsTestSupport.h"

class ItemsBaseTest : public ItemsTest {};

TEST_F(ItemsBaseTest, PopupChoiceFollowsListAndIndex)
{
    TableItemServer item(3, "item");
    const ItemRef first = makeShared<TableItemServer>(-1, "first");
    const ItemRef second = makeShared<TableItemServer>(-1, "second");
    Array<ItemRef> both;
    both.add(first);
    both.add(second);
    Array<ItemRef> one;
    one.add(second);

    EXPECT_TRUE(item.getPopup(0, 0) == ItemRef());
    item.setPopupGroup(both);
    EXPECT_TRUE(item.getPopup(0, 0) == ItemRef()); // automatic choice needs a single entry
    struct Case {
        int index;
        ItemRef expected;
    };
    // With two entries, index 1 gives the second and 0 the first. Indexes 2 and 5 lie past the end
    // and -3 before the start; they give a null reference instead of failing, and -1 gives none
    // either.
    for (const Case& c : {Case{1, second}, Case{0, first}, Case{5, ItemRef()}, Case{2, ItemRef()},
                          Case{-3, ItemRef()}, Case{-1, ItemRef()}}) {
        SCOPED_TRACE(c.index);
        item.setPopupIndex(c.index);
        EXPECT_TRUE(item.getPopup(7, 7) == c.expected);
    }
    item.setPopupGroup(one);
    EXPECT_TRUE(item.getPopup(0, 0) == second);
    // A single popup replaces the list set before, and it is given for any point, even one with a
    // negative coordinate.
    item.setPopup(first);
    EXPECT_TRUE(item.getPopup(100, -4) == first);
    // The list was copied: changing the caller's list later does not change the item's.
    both.removeAt(0);
    item.setPopupGroup(both);
    // The caller's list now has two entries. Had the item shared it, the automatic choice would
    // find no single entry and give nothing.
    both.add(first);
    EXPECT_TRUE(item.getPopup(0, 0) == second);
}

TEST_F(ItemsBaseTest, ToolTipsArePlainText)
{
    struct Case {
        const char* text;
        const char* plain;
    };
    // A CLR tag disappears, a SYM tag leaves its name behind, and other text in braces such as the
    // IMG tag stays as it is.
    const Case cases[] = {
        {"{CLR:ff0000}VPIP {CLR:00ff00}23{SYM:infinite}", "VPIP 23infinite"},
        {"plain", "plain"},
        {"a{CLR:ff", "a"}, // a tag without "}" takes the rest with it
        {"{SYM:infinite}{SYM:infinite}", "infiniteinfinite"},
        {"{CLR:}{CLR:}x", "x"},
        {"{IMG:chip.png}", "{IMG:chip.png}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TableItemServer item(1, "item");
        item.setToolTip(c.text);
        EXPECT_EQ(item.getToolTip(5, 5, nullptr), c.plain);
    }
}

TEST_F(ItemsBaseTest, OnlyThePlayersMovesReachTheClient)
{
    TableItemServer item(7, "item");
    item.setPosition(120, 40);
    EXPECT_TRUE(sentLines().empty());
    // The item already stands at 120,40, yet the move is reported: the call decides this, not a
    // change of position.
    item.moveAndReport(120, 40, outbox);
    EXPECT_EQ(sentLines(), std::vector<std::string>{"7\tTableItem\tsetPosition\t120,40"});
    EXPECT_EQ(item.getPosition(), (Point{120, 40}));

    TableItemServer own(-1, "Menu"); // the system's own items have no id to report
    own.moveAndReport(1, 2, outbox);
    // The count is still 1 from the first item's move, so the item with id -1 added no line.
    EXPECT_EQ(sentLines().size(), 1u);
}
