/*
 * Checks the arithmetic behind the pointer handling with plain values: which item a point hits,
 * where a dragged or dropped item lands, how tooltip text is split, sized and placed, and when a
 * popup's tooltip is due. Each test calls free functions and compares their results, so no cover,
 * table or clock has to be set up. Only the hit test needs real items.
 */
#include <climits>

#include <gtest/gtest.h>

#include "overlay/PointerGeometry.h"

namespace {

// Every item gets the same id and name, so the hit test's cases can tell items apart only by their
// index in the array.
ItemRef placed(Point at, Size size, bool visible = true)
{
    ItemRef item(new TableItemServer(1, "probe"));
    item->setPosition(at.x, at.y);
    item->setSize(size.width, size.height);
    item->setVisible(visible);
    return item;
}

} // namespace

TEST(PointerGeometryTest, HitTestFollowsDrawingOrderOverVisibleItemsAtScaledPositions)
{
    // Index 0 is drawn last; the search starts at the highest index, as drawing does.
    Array<ItemRef> items;
    items.add(placed({10, 10}, {20, 20}));        // 0
    items.add(placed({15, 15}, {20, 20}));        // 1 overlaps 0
    items.add(placed({100, 100}, {10, 10}, false)); // 2 hidden
    items.add(placed({200, 50}, {10, 10}));       // 3: at client (400, 100) when scaled by 2
    const Size same{640, 480};
    // Twice the reference on both axes: item 3 moves from (200, 50) to (400, 100) but stays 10 x
    // 10, so (409, 109) is its last pixel.
    const Size doubled{1280, 960};

    struct Case {
        const char* name;
        Point p;
        Size client;
        int index;
        Point relative;
    } cases[] = {
        {"left edge included", {10, 10}, same, 0, {0, 0}},
        {"right edge excluded", {30, 12}, same, -1, {}},
        {"overlap goes to the higher index", {20, 20}, same, 1, {5, 5}},
        {"hidden item is passed over", {105, 105}, same, -1, {}},
        {"scaled position, unscaled size", {409, 109}, doubled, 3, {9, 9}},
        {"unscaled position misses when scaled", {205, 55}, doubled, -1, {}},
        {"nothing there", {600, 400}, same, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemHit hit = hitTestItems(items, c.p, c.client, same);
        EXPECT_EQ(hit.index, c.index);
        // A miss is recognised by index -1 alone; its relative point is not compared.
        if (c.index >= 0) {
            EXPECT_EQ(hit.relative, c.relative);
        }
    }
    EXPECT_EQ(hitTestItems(Array<ItemRef>(), {0, 0}, same, same).index, -1);
}

TEST(PointerGeometryTest, DragPositionIsInLayoutCoordinates)
{
    // An 800x600 table laid out for 400x300: client (25, 45) is layout (12, 22).
    EXPECT_EQ(dragLayoutPosition({35, 50}, {10, 5}, {800, 600}, {400, 300}), (Point{12, 22}));
    // With equal sizes only the grab offset is taken off: 35 - 10 and 50 - 5.
    EXPECT_EQ(dragLayoutPosition({35, 50}, {10, 5}, {640, 480}, {640, 480}), (Point{25, 45}));
    // Past the left edge the layout position goes negative, truncated towards zero.
    EXPECT_EQ(dragLayoutPosition({-5, 0}, {0, 0}, {800, 600}, {400, 300}), (Point{-2, 0}));
    // A zero reference leaves the point unscaled instead of dividing by zero.
    EXPECT_EQ(dragLayoutPosition({35, 50}, {10, 5}, {800, 600}, {0, 0}), (Point{25, 45}));
}

TEST(PointerGeometryTest, DropCorrectionPullsAnItemBackAgainstTheEdgeItLeftBy)
{
    // A 640x480 client with a 50 pixel margin: the cover is 740x580 and spans
    // client x -50..689, y -50..529.
    const Size cover{740, 580};
    const Point margin{50, 50};
    // An item stays put while at least 5 of its pixels are inside the cover. At x -85 a 40 wide
    // item ends at -45, 5 past the cover's left edge; at -86 only 4 remain, so it snaps to -50.
    // The INT_MAX and INT_MIN rows need edge sums wider than int, since 100 + INT_MAX would
    // overflow.
    struct Case {
        const char* name;
        Rect item;
        Point expected;
    } cases[] = {
        {"well inside stays", {100, 100, 40, 20}, {100, 100}},
        {"five pixels left on the left stays", {-85, 100, 40, 20}, {-85, 100}},
        {"four pixels left on the left snaps", {-86, 100, 40, 20}, {-50, 100}},
        {"completely left", {-300, 100, 40, 20}, {-50, 100}},
        {"five pixels left on the right stays", {685, 100, 40, 20}, {685, 100}},
        {"less than five on the right snaps", {686, 100, 40, 20}, {650, 100}},
        {"above the top", {100, -80, 40, 20}, {100, -50}},
        {"below the bottom", {100, 600, 40, 20}, {100, 510}},
        {"past a corner: both axes", {-200, 900, 40, 20}, {-50, 510}},
        {"as wide as an int, dropped inside, stays", {100, 100, INT_MAX, 20}, {100, 100}},
        {"as wide as an int, dropped past the right edge", {700, 100, INT_MAX, 20}, {690 - INT_MAX, 100}},
        {"far left at the end of the int range", {INT_MIN, 100, 40, 20}, {-50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropCorrection(c.item, cover, margin), c.expected);
    }
}

TEST(PointerGeometryTest, TooltipTextIsSplitIntoLinesAndSized)
{
    EXPECT_EQ(tooltipLines("VPIP\r\n\r\n23"), (std::vector<std::string>{"VPIP", "23"}));
    EXPECT_EQ(tooltipLines("one"), (std::vector<std::string>{"one"}));
    EXPECT_EQ(tooltipLines("\n\r\n"), (std::vector<std::string>{}));
    EXPECT_EQ(tooltipLines("a\rb\nc"), (std::vector<std::string>{"a", "b", "c"}));

    // The widest line and the sum of the heights, each plus 5: 52 + 5 and 13 + 13 + 5.
    EXPECT_EQ(tooltipSize({{30, 13}, {52, 13}}), (Size{57, 31}));
    EXPECT_EQ(tooltipSize({}), (Size{5, 5}));

    EXPECT_EQ(tooltipTop(100, 32), 124);
    EXPECT_EQ(tooltipTop(100, 21), 115); // 15.75 truncated
}

TEST(PointerGeometryTest, PopupTooltipWaitsMoreThanASecondAtRest)
{
    // A start tick of 0 means no rest is being timed, so nothing is due although 5000 ms lie
    // between the two values.
    EXPECT_FALSE(popupTipDue(5000, 0));
    EXPECT_FALSE(popupTipDue(5000, 4000));
    EXPECT_TRUE(popupTipDue(5001, 4000));
    // The tick count wraps; the wait still counts across it.
    EXPECT_TRUE(popupTipDue(1000, 0xFFFFFF00u));

    // Both axes must differ by more than 3 pixels, in either direction: (3, 3) and (50, 1) still
    // count as resting, (4, -4) does not.
    EXPECT_FALSE(pointerMovedAway({100, 100}, {103, 103}));
    EXPECT_FALSE(pointerMovedAway({150, 101}, {100, 100})); // one axis only
    EXPECT_TRUE(pointerMovedAway({104, 96}, {100, 100}));
}
