/*
 * Checks how a group places, sizes, draws and hit-tests its children, mostly with probe items that
 * have a fixed size and record each draw and click. Building a group with a layout already runs
 * that layout, so many tests read positions straight after construction. Child positions are
 * relative to their group, and draws and hits are translated level by level on the way down. The
 * last tests cover the limits: nesting depth, sums near the end of int, and when a layout is
 * redone.
 */
#include "items/ItemsTestSupport.h"

#include <climits>

#include "core/Exception.h"
#include "items/ItemNesting.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerHorzLine.h"
#include "items/TableItemServerPopup.h"
#include "items/TableItemServerText.h"
#include "platform/native/SoftwareCanvas.h"

namespace {

using Probe = SharedPtr<ProbeItem>;

Probe probe(int width, int height) { return makeShared<ProbeItem>(width, height); }
ItemRef lineBreak() { return makeShared<TableItemServerGroupNL>(0); }
ItemRef line() { return makeShared<TableItemServerHorzLine>(0, Colour{0xFFFFFF}, Colour{0}); }

// The braces may mix probes, lines and groups, since each converts to ItemRef on the way in.
Array<ItemRef> listOf(std::initializer_list<ItemRef> items)
{
    Array<ItemRef> list;
    for (const ItemRef& item : items)
        list.add(item);
    return list;
}

// Mode 0 leaves the children where they are, 1 sets them in lines and 2 in columns shared by all
// rows. Spacing is both the margin and the gap between neighbours.
SharedPtr<TableItemServerGroup> group(int mode, int spacing, const Array<ItemRef>& children)
{
    return makeShared<TableItemServerGroup>(1, "Group", mode, spacing, false, Colour{0x202020}, children);
}

} // namespace

class ItemsGroupTest : public ItemsTest {};

TEST_F(ItemsGroupTest, LayoutPlacesChildrenAndSizesTheGroup)
{
    struct Case {
        const char* name;
        int mode;
        int spacing;
        // Children by letter: sizes given below; '|' is a line break.
        const char* children;
        std::vector<Point> positions; // of the lettered children, in order
        Size size;
    };
    const std::map<char, Size> sizes = {{'A', {10, 5}}, {'B', {20, 7}}, {'C', {5, 3}}, {'D', {8, 9}},
                                        {'E', {4, 4}},  {'F', {6, 2}}};
    // In the first case B starts at 2 + 10 + 2 = 14 and C's line at 2 + 7 + 2 = 11, giving a width
    // of 14 + 20 + 2 = 36. A flow adds no spacing below its last line, so its height is 11 + 3 =
    // 14. A grid does add it: columns of 10 and 8 and rows of 5 and 9 give 1 + 10 + 1 + 8 + 1 = 21
    // by 1 + 5 + 1 + 9 + 1 = 17. An empty row still costs one gap.
    const Case cases[] = {
        {"flow: two lines", 1, 2, "AB|C", {{2, 2}, {14, 2}, {2, 11}}, {36, 14}},
        {"flow: no children", 1, 3, "", {}, {3, 3}},
        {"flow: trailing break adds a line gap", 1, 1, "A|", {{1, 1}}, {12, 7}},
        {"grid: shared columns", 2, 1, "AE|FD", {{1, 1}, {12, 1}, {1, 7}, {12, 7}}, {21, 17}},
        {"grid: no children", 2, 4, "", {}, {4, 4}},
        {"grid: short row", 2, 1, "AE|F", {{1, 1}, {12, 1}, {1, 7}}, {17, 10}},
        {"grid: leading break", 2, 1, "|A", {{1, 2}}, {12, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<ItemRef> children;
        std::vector<ItemRef> lettered;
        for (const char* p = c.children; *p; ++p) {
            if (*p == '|') {
                children.add(lineBreak());
                continue;
            }
            const ItemRef child = probe(sizes.at(*p).width, sizes.at(*p).height);
            children.add(child);
            lettered.push_back(child);
        }
        const auto g = group(c.mode, c.spacing, children);
        // The loop below indexes positions by child, so a case with too few of them must stop
        // here.
        ASSERT_EQ(lettered.size(), c.positions.size());
        for (size_t i = 0; i < lettered.size(); ++i)
            EXPECT_EQ(lettered[i]->getPosition(), c.positions[i]) << "child " << i;
        EXPECT_EQ(g->getSize(), c.size);
    }
}

TEST_F(ItemsGroupTest, GridAlignsTextChildrenInTheirColumn)
{
    // A 10-wide probe makes the column; the text below it is made 6 wide by hand.
    struct Case {
        int align;
        int offset;
    };
    // The 6 wide text has 10 - 6 = 4 pixels to spare in its column: 512 puts them all before the
    // text, 2304 half of them, and 0 and 1 none.
    for (const Case c : {Case{512, 4}, Case{2304, 2}, Case{0, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.align);
        auto text = makeShared<TableItemServerText>(5, "t", "x", Colour{0}, Colour{0}, kFont8, 0, 0, "", "", -1,
                                                    c.align, Array<ColourRange>());
        text->setSize(6, 3); // the extent is cached, so the grid sees this width
        const auto g = group(2, 1, listOf({probe(10, 5), lineBreak(), text}));
        EXPECT_EQ(text->getPosition(), (Point{1 + c.offset, 7}));
        EXPECT_EQ(g->getSize(), (Size{12, 11}));
    }
}

TEST_F(ItemsGroupTest, LinesSpanTheGroup)
{
    {
        SCOPED_TRACE("flow");
        const ItemRef sep = line();
        // The row of probes alone decides the width, 2 + 10 + 2 + 20 + 2 = 36. The line then takes
        // the whole 36, although it starts at x = 2.
        const auto g = group(1, 2, listOf({probe(10, 5), probe(20, 7), lineBreak(), sep}));
        EXPECT_EQ(g->getSize(), (Size{36, 12}));
        EXPECT_EQ(sep->getSize(), (Size{36, 1}));
        EXPECT_EQ(sep->getPosition(), (Point{2, 11}));
        // The renderer lays groups out every frame: the line must not keep growing.
        g->calculate();
        // Had the stretched line counted as content, this second pass would give 2 + 36 + 2 = 40.
        EXPECT_EQ(g->getSize(), (Size{36, 12}));
        EXPECT_EQ(sep->getSize(), (Size{36, 1}));
    }
    {
        SCOPED_TRACE("grid");
        const ItemRef sep = line();
        // The line shares its column with the 8 wide probe. It must not widen that column even
        // once it is 21 wide itself, or the next calculate() would move everything after it.
        const auto g = group(2, 1, listOf({probe(10, 5), probe(8, 9), lineBreak(), probe(6, 2), sep}));
        EXPECT_EQ(g->getSize(), (Size{21, 14}));
        EXPECT_EQ(sep->getSize(), (Size{21, 1}));
        EXPECT_EQ(sep->getPosition(), (Point{12, 11}));
        g->calculate();
        EXPECT_EQ(g->getSize(), (Size{21, 14}));
    }
}

TEST_F(ItemsGroupTest, WithoutLayoutChildrenKeepTheirPlaces)
{
    const Probe a = probe(10, 5);
    a->setPosition(40, 7);
    const auto g = group(0, 3, listOf({a}));
    EXPECT_EQ(a->getPosition(), (Point{40, 7}));
    EXPECT_EQ(g->getSize(), (Size{0, 0}));
    // With mode 0 the size is whatever the owner sets, and calculate() leaves it alone.
    g->setSize(60, 20);
    g->calculate();
    EXPECT_EQ(g->getSize(), (Size{60, 20}));
}

TEST_F(ItemsGroupTest, EmptyChildReferenceFailsOnlyWhenReached)
{
    const Array<ItemRef> children = listOf({probe(4, 4), ItemRef()});
    // Both layouts need the size of each child, so the constructor itself throws.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_THROW(group(mode, 1, children), Exception);
    }
    // Without a layout the group is made, and fails when drawn or hit-tested.
    const auto g = group(0, 1, children);
    SoftwareCanvas canvas(20, 20);
    EXPECT_THROW(g->draw(canvas, 0, 0, 20, 20, 0), Exception);
    EXPECT_THROW(g->takeChanged(), Exception);
    // The point misses the 4 by 4 probe, so the search goes on to the empty reference.
    EXPECT_THROW(g->getToolTip(30, 30, nullptr), Exception);
}

TEST_F(ItemsGroupTest, DrawFillsBackgroundAndGivesChildrenTheirRowHeight)
{
    const Probe a = probe(10, 5);
    const Probe b = probe(4, 9);
    const Probe c = probe(6, 2);
    // With spacing 1, a lands at (1, 1), b at (12, 1) and c at (1, 1 + 9 + 1 = 11).
    const auto g = group(1, 1, listOf({a, b, lineBreak(), c}));
    SoftwareCanvas canvas(40, 30);
    // The cell passed in is 0 by 0, so the background and the children's cells have to come from
    // the group's own layout. The flag 7 is handed on unchanged.
    g->draw(canvas, 3, 4, 0, 0, 7);

    ASSERT_EQ(a->draws.size(), 1u);
    EXPECT_EQ(a->draws[0].x, 4);
    EXPECT_EQ(a->draws[0].y, 5);
    EXPECT_EQ(a->draws[0].cellWidth, 10);
    EXPECT_EQ(a->draws[0].cellHeight, 9); // the row's height
    EXPECT_EQ(a->draws[0].flag, 7);
    EXPECT_EQ(b->draws[0].cellHeight, 9);
    ASSERT_EQ(c->draws.size(), 1u);
    EXPECT_EQ(c->draws[0].x, 4);
    EXPECT_EQ(c->draws[0].y, 4 + 11);
    EXPECT_EQ(c->draws[0].cellHeight, 2);

    const Size size = g->getSize(); // (17, 13)
    EXPECT_EQ(canvas.pixel(3, 4), pixelFromColour(Colour{0x202020}));
    EXPECT_EQ(canvas.pixel(3 + size.width - 1, 4 + size.height - 1), pixelFromColour(Colour{0x202020}));
    EXPECT_EQ(canvas.pixel(3 + size.width, 4), 0u);
    EXPECT_EQ(canvas.pixel(2, 4), 0u);
}

TEST_F(ItemsGroupTest, HitTestsReachTheChildUnderThePoint)
{
    const Probe a = probe(10, 5);
    const Probe b = probe(20, 7);
    a->setToolTip("{CLR:00ff00}VPIP");
    const auto inner = group(1, 1, listOf({a, b})); // a (1,1) b (12,1), size (33, 8)
    inner->setToolTip("inner");
    const Probe c = probe(5, 5);
    const auto outer = group(1, 2, listOf({c, inner})); // c (2,2), inner (9,2)
    outer->setToolTip("outer");

    struct Case {
        Point point;
        std::string tip;
        Rect rect;
    };
    // The point (10, 3) is (1, 1) inside inner, which is the corner of a. The rectangle comes back
    // relative to the group that holds the child, not shifted by inner's (9, 2). A child without a
    // tooltip answers with an empty text instead of the group's, and when no child is hit the
    // rectangle stays as the caller set it.
    const Case cases[] = {
        {{10, 3}, "VPIP", {1, 1, 10, 5}}, // inner's a: the nested group's own rectangle wins
        {{9, 2}, "inner", {9, 2, 33, 8}}, // inner's margin
        {{2, 2}, "", {2, 2, 5, 5}},       // c, without a tooltip
        {{0, 0}, "outer", {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        Rect rect{-1, -1, -1, -1};
        EXPECT_EQ(outer->getToolTip(c.point.x, c.point.y, &rect), c.tip);
        EXPECT_EQ(rect, c.rect);
        EXPECT_EQ(outer->getToolTip(c.point.x, c.point.y, nullptr), c.tip);
    }

    EXPECT_TRUE(outer->onClick(22, 4, 3));
    ASSERT_EQ(b->clicks.size(), 1u);
    // Each level subtracts its child's position: inner sits at (9, 2) and b at (12, 1), so b sees
    // (1, 1).
    EXPECT_EQ(b->clicks[0], (Point{22 - 9 - 12, 4 - 2 - 1}));
    b->clickResult = false;
    // The child's own answer passes up through both groups, while a click on the bare margin below
    // is false.
    EXPECT_FALSE(outer->onClick(22, 4, 3));
    EXPECT_FALSE(outer->onClick(0, 0, 3));
    EXPECT_TRUE(a->clicks.empty());
}

TEST_F(ItemsGroupTest, PopupComesFromTheChildOrFallsBackToTheGroup)
{
    const Probe a = probe(10, 5);
    const Probe b = probe(10, 5);
    const ItemRef childPopup = makeShared<TableItemServerPopup>();
    const ItemRef groupPopup = makeShared<TableItemServerPopup>();
    a->setPopup(childPopup);
    const auto g = group(1, 1, listOf({a, b}));
    // The point lies in b, which starts at x = 1 + 10 + 1 = 12.
    EXPECT_TRUE(g->getPopup(13, 2) == ItemRef()); // b has none, nor has the group yet
    g->setPopup(groupPopup);
    EXPECT_TRUE(g->getPopup(2, 2) == childPopup);
    EXPECT_TRUE(g->getPopup(13, 2) == groupPopup); // b has none
    EXPECT_TRUE(g->getPopup(0, 0) == groupPopup);
}

TEST_F(ItemsGroupTest, TakeChangedClearsEveryChild)
{
    const Probe a = probe(1, 1);
    const Probe b = probe(1, 1);
    const auto g = group(1, 1, listOf({a, b}));
    EXPECT_FALSE(g->takeChanged());
    a->change();
    b->change();
    // The group may not stop at the first changed child: b would then still report its change
    // below, and cause a second redraw.
    EXPECT_TRUE(g->takeChanged());
    EXPECT_FALSE(a->takeChanged());
    EXPECT_FALSE(b->takeChanged());
    EXPECT_FALSE(g->takeChanged());
}

TEST_F(ItemsGroupTest, HasChildComparesIdentity)
{
    const Probe a = probe(1, 1);
    const Probe twin = probe(1, 1);
    // Mode 0 is needed here, as a layout would throw on the empty child. That empty entry is not
    // found by an empty reference either.
    const auto g = group(0, 1, listOf({a, ItemRef()}));
    EXPECT_TRUE(g->hasChild(a));
    EXPECT_FALSE(g->hasChild(twin));
    EXPECT_FALSE(g->hasChild(ItemRef()));
}

TEST_F(ItemsGroupTest, LineAndBreakDraw)
{
    auto sep = makeShared<TableItemServerHorzLine>(0, Colour{0x0000FF}, Colour{0x00FF00});
    EXPECT_EQ(sep->getSize(), (Size{1, 1}));
    sep->setSize(5, 2);
    sep->calculate();
    EXPECT_EQ(sep->getSize(), (Size{5, 2}));
    SoftwareCanvas canvas(10, 5);
    // The first colour fills the upper row and the second the lower one.
    sep->draw(canvas, 1, 1, 5, 2, 0);
    for (int x = 1; x < 6; ++x) {
        EXPECT_EQ(canvas.pixel(x, 1), pixelFromColour(Colour{0x0000FF})) << x;
        EXPECT_EQ(canvas.pixel(x, 2), pixelFromColour(Colour{0x00FF00})) << x;
    }
    EXPECT_EQ(canvas.pixel(6, 1), 0u);

    TableItemServerGroupNL nl(3);
    nl.draw(canvas, 0, 0, 10, 5, 0);
    EXPECT_EQ(nl.getSize(), (Size{0, 0}));
    EXPECT_EQ(nl.getTypeName(), "TableItemGroupNL");
    EXPECT_EQ(sep->getTypeName(), "TableItemHorzLine");
}

// Nesting is bounded (64 levels): a group of children deeper than that is not
// made, popup content that deep is refused, and a chain that grows deeper
// later (popups given content after their groups were made) fails as a bad
// item when drawn instead of overflowing the stack.
TEST_F(ItemsGroupTest, NestingDeeperThanTheBoundIsRefusedOrFails)
{
    ItemRef nested = probe(2, 2);
    for (int level = 1; level <= 64; ++level) {
        // The probe counts as depth 0, so at each level the new group is exactly level deep and 64
        // is still allowed.
        ASSERT_FALSE(TableItemServerGroup::nestsTooDeep(listOf({nested}))) << level;
        nested = group(1, 0, listOf({nested}));
    }
    EXPECT_EQ(nestingDepth(nested), 64);
    // The deepest child decides, so a shallow sibling in front does not hide it.
    EXPECT_TRUE(TableItemServerGroup::nestsTooDeep(listOf({probe(1, 1), nested})));
    SoftwareCanvas canvas(8, 8);
    nested->draw(canvas, 0, 0, 2, 2, 0); // 64 levels draw

    auto popup = makeShared<TableItemServerPopup>();
    popup->setPopup(nested);
    EXPECT_FALSE(popup->getContent()) << "content 64 deep makes the popup 65 deep";
    EXPECT_NE(logText().find("[TableItemServerPopup (Error)] Popup content refused: it is nested deeper than 64"),
              std::string::npos);

    // Each popup sits in a group of its own and gets the next group as content
    // only afterwards, so no single step sees the whole depth.
    std::vector<SharedPtr<TableItemServerPopup>> popups;
    std::vector<SharedPtr<TableItemServerGroup>> groups;
    for (int i = 0; i < 40; ++i) {
        popups.push_back(makeShared<TableItemServerPopup>());
        groups.push_back(group(1, 0, listOf({popups.back()})));
    }
    // Going upwards, groups[i + 1] holds only a still empty popup when it is handed over, so each
    // content passes the check. Going downwards the chain would build up behind it and be refused
    // once the content was 64 deep.
    for (int i = 0; i + 1 < 40; ++i)
        popups[i]->setPopup(groups[i + 1]);
    // Each pair of group and popup adds two levels: 40 pairs make 80 from groups[0] and 79 from
    // popups[0], both beyond 64. From groups[8] on there are 32 pairs, at most 64 levels, which is
    // why that one still draws.
    EXPECT_THROW(groups[0]->draw(canvas, 0, 0, 1, 1, 0), Exception);
    EXPECT_THROW(popups[0]->draw(canvas, 0, 0, 1, 1, 0), Exception);
    // The bound is per operation: shallower items still draw afterwards.
    EXPECT_NO_THROW(groups[8]->draw(canvas, 0, 0, 1, 1, 0));
}

// Sizes and spacing as large as an int: the layout's sums are held at int's
// end instead of wrapping round to negative sizes and positions.
TEST_F(ItemsGroupTest, LayoutSumsAreHeldAtIntsEnd)
{
    const int big = INT_MAX;
    struct Case {
        const char* name;
        int mode;
        int spacing;
        Size size;
    } cases[] = {
        {"flow, wide children", 1, 2, {big, 13}},
        {"flow, huge spacing", 1, big, {big, big}},
        {"grid, wide children", 2, 2, {big, 15}},
        {"grid, huge spacing", 2, big, {big, big}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first child ends near INT_MAX, so adding the second one's width would wrap. Heights
        // stay small with spacing 2: the flow gives 2 + 5 + 2 + 4 = 13, and the grid adds the
        // bottom spacing for 15.
        auto g = group(c.mode, c.spacing, listOf({probe(big - 10, 5), probe(big, 3), lineBreak(), probe(4, 4)}));
        EXPECT_EQ(g->getSize(), c.size);
        for (const ItemRef& child : g->getChildren()) {
            EXPECT_GE(child->getPosition().x, 0);
            EXPECT_GE(child->getPosition().y, 0);
        }
    }
}

// A group keeps its layout between calculations while nothing moved, and lays
// itself out again when a child's size changes or a child was moved from its place.
TEST_F(ItemsGroupTest, ALayoutIsRedoneWhenAChildGrowsOrIsMovedAndKeptOtherwise)
{
    const Probe a = probe(10, 5);
    const Probe b = probe(20, 7);
    const Probe c = probe(5, 3);
    for (int mode : {TableItemServerGroup::kFlowLayout, TableItemServerGroup::kGridLayout}) {
        SCOPED_TRACE(mode);
        // The probes are shared by both rounds, and the first one leaves a 30 wide.
        a->setSize(10, 5);
        const auto g = group(mode, 2, listOf({a, b, lineBreak(), c}));
        g->calculate();
        EXPECT_EQ(b->getPosition(), (Point{14, 2}));
        const Size before = g->getSize();

        a->setSize(30, 5); // a new text, wider
        g->calculate();
        EXPECT_EQ(b->getPosition(), (Point{34, 2})) << "the child after it moves along";
        // Column and line both grow by a's extra 20 pixels; the height stays, since b is the
        // tallest in that row.
        EXPECT_EQ(g->getSize(), (Size{before.width + 20, before.height})) << "and the group grows with it";

        c->setPosition(300, 300); // a client's move of a child
        g->calculate();
        EXPECT_EQ(c->getPosition(), (Point{2, 11})) << "the layout puts it back";
    }
}
