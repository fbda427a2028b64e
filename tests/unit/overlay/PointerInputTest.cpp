#include <gtest/gtest.h>

#include "items/TableItemServerGroup.h"
#include "items/TableItemServerPopup.h"
#include "overlay/CoverClock.h"
#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/WindowPopup.h"
#include "overlay/WindowToolTip.h"
#include "overlay/WindowUpdaterServer.h"

namespace {

using Kind = WindowEvent::Kind;

const Colour kRed = Colour::fromRgb(250, 20, 20);
const Colour kBlue = Colour::fromRgb(20, 20, 250);
const Point kTableOrigin{200, 150};
const Point kMargin{50, 50};

// An item that takes clicks itself and cannot be moved, as the icons do.
class ClickableItem : public SolidItem {
public:
    explicit ClickableItem(ItemChangeListener& changes) : SolidItem(9, {20, 20}, kBlue, changes) {}
    bool onClick(int x, int y, int) override
    {
        clicks.push_back({x, y});
        return true;
    }
    bool canMove(int, int) override { return false; }
    std::vector<Point> clicks;
};

class PointerInputTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        table = fake.addTable(kTableOrigin, {640, 480}, "Table One");
    }

    // A running HUD over a 640x480 table laid out for reference (layout = client when equal).
    TableRef runningHud(Size reference = {640, 480})
    {
        TableRef hud(new WindowUpdaterServer(ports(), 7, table, "Stars", "layout", {640, 0, reference.width, reference.height},
                                             0));
        tick();
        hud->update();
        cover = hud->getCoverWindow();
        return hud;
    }

    // Added with its size known, as after the repaint that follows an add.
    ItemRef add(TableRef& hud, ItemRef item)
    {
        item->calculate();
        hud->addTableItem(item, 0);
        return item;
    }

    // The pointer at a point of the table's client area: the system's cursor
    // moves there and the cover gets the event at its own client point.
    void at(Kind kind, Point client)
    {
        pointer.movePointer({kTableOrigin.x + client.x, kTableOrigin.y + client.y});
        // The cover's pointer messages also reach the system's default handling.
        EXPECT_FALSE(fake.deliver(cover, {kind, {client.x + kMargin.x, client.y + kMargin.y}, 0}));
    }

    std::vector<std::string> sent(const std::string& fragment)
    {
        std::vector<std::string> found;
        for (const std::string& line : outbox.lines())
            if (line.find(fragment) != std::string::npos)
                found.push_back(line);
        return found;
    }

    // The covers' clock runs the frames asked for since its last run.
    void nextFrame()
    {
        fake.advanceTicks(CoverClock::frameMs);
        covers.run();
    }

    WindowHandle currentTip()
    {
        const auto tip = WindowToolTip::current();
        return tip ? tip->window() : 0;
    }

    WindowHandle currentPopup()
    {
        const auto popup = WindowPopup::current();
        return popup ? popup->window() : 0;
    }

    WindowHandle table = 0;
    WindowHandle cover = 0;
};

} // namespace

TEST_F(PointerInputTest, RestingOnAnItemOpensItsTooltipBelowThePointerUntilThePointerLeaves)
{
    TableRef hud = runningHud();
    ItemRef item = add(hud, solidItem(1, {40, 20}, kRed, {100, 100}));
    item->setToolTip("VPIP 23");

    at(Kind::MouseMove, {110, 105});
    EXPECT_EQ(fake.window(cover).timers.at(2), 300) << "the step is woken when the rest is over";
    fireTooltipTimer(cover);
    tick();
    EXPECT_EQ(currentTip(), 0u) << "not before 300 ms at rest";

    fake.advanceTicks(300);
    fireTooltipTimer(cover);
    tick();
    const WindowHandle tip = currentTip();
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(fake.window(cover).timers.count(2), 0u);
    const auto window = fake.window(tip);
    EXPECT_EQ(window.kind, OverlayWindowKind::Tooltip);
    EXPECT_EQ(window.owner, table);
    // Three quarters of the cursor's height below the pointer, sized to the text plus 5.
    EXPECT_EQ(window.origin, (Point{310, 255 + 24}));
    EXPECT_EQ(window.client, WindowToolTip::current()->size());
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.timers.at(1), 100);
    EXPECT_EQ(logLines("[WindowToolTip] Creating new tip: VPIP 23").size(), 1u);

    // A new hover over the same text leaves the open tooltip alone.
    at(Kind::MouseMove, {111, 105});
    fake.advanceTicks(300);
    fireTooltipTimer(cover);
    tick();
    EXPECT_EQ(currentTip(), tip);

    // Still on the item: the timer keeps it; off the item: the timer closes it.
    fake.deliver(tip, {Kind::Timer, {}, 1});
    EXPECT_EQ(currentTip(), tip);
    pointer.movePointer({kTableOrigin.x + 140, kTableOrigin.y + 105});
    fake.deliver(tip, {Kind::Timer, {}, 1});
    EXPECT_EQ(currentTip(), 0u);
    EXPECT_FALSE(fake.window(tip).exists);
    EXPECT_EQ(logLines("[WindowToolTip] Closing Tooltip").size(), 1u);
}

TEST_F(PointerInputTest, ATooltipNeedsThePointerAtRestAndTheFirstItemUnderItDecides)
{
    TableRef hud = runningHud();
    ItemRef below = add(hud, solidItem(1, {40, 20}, kRed, {100, 100}));
    below->setToolTip("below");
    add(hud, solidItem(2, {10, 10}, kBlue, {100, 100})); // searched first, without a tooltip

    struct Case {
        const char* name;
        Point client;
        Point restingAt; // where the pointer is when the step looks
    } cases[] = {
        {"an item without tooltip text stops the search", {105, 105}, {105, 105}},
        {"moved by a pixel after the wait", {120, 105}, {121, 105}},
        {"no item there", {300, 300}, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(Kind::MouseMove, c.client);
        fake.advanceTicks(300);
        pointer.movePointer({kTableOrigin.x + c.restingAt.x, kTableOrigin.y + c.restingAt.y});
        fireTooltipTimer(cover);
        tick();
        EXPECT_EQ(currentTip(), 0u);
    }
}

TEST_F(PointerInputTest, AClickRunsTheItemsActionOrOpensItsPopupAndASecondPopupReplacesTheFirst)
{
    TableRef hud = runningHud();
    auto clickable = SharedPtr<ClickableItem>(new ClickableItem(itemChanges));
    clickable->setPosition(400, 50);
    clickable->setVisible(true);
    add(hud, clickable);
    add(hud, solidItem(3, {30, 30}, kRed, {100, 300}));

    ItemRef opener = add(hud, solidItem(1, {40, 20}, kRed, {100, 100}));
    ItemRef popup(new TableItemServerPopup);
    popup->setPopup(solidItem(0, {60, 30}, kBlue, {0, 0}));
    opener->setPopup(popup);

    at(Kind::LeftDown, {405, 53});
    at(Kind::LeftUp, {405, 53});
    EXPECT_EQ(clickable->clicks, (std::vector<Point>{{5, 3}}));
    at(Kind::LeftUp, {105, 305});
    EXPECT_EQ(logLines("No popup associated with item").size(), 1u);

    at(Kind::LeftUp, {110, 104});
    EXPECT_EQ(logLines("[WindowUpdaterServer] Item clicked").size(), 1u);
    EXPECT_EQ(logLines("[WindowUpdaterServer] Popup found.  Open.").size(), 1u);
    EXPECT_EQ(logLines("Popup (Popup) pos: 310, 254; Popup size: 60, 30").size(), 1u);
    tick();
    const WindowHandle first = currentPopup();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(fake.window(first).kind, OverlayWindowKind::Popup);
    EXPECT_EQ(fake.window(first).owner, cover);
    EXPECT_EQ(fake.window(first).origin, (Point{310, 254}));
    EXPECT_EQ(fake.window(first).client, (Size{60, 30}));
    EXPECT_EQ(pointer.watchedForOutsideClicks(), std::vector<WindowHandle>{first}) << "a click elsewhere closes it";
    EXPECT_TRUE(fake.deliver(first, {Kind::Paint, {}, 0}));
    const Image painted = fake.painted(first);
    ASSERT_EQ(painted.width, 60);
    EXPECT_EQ(painted.at(30, 15) & 0xFFFFFF, 0x1414FAu);

    at(Kind::LeftUp, {120, 110});
    tick();
    const WindowHandle second = currentPopup();
    EXPECT_NE(second, first);
    EXPECT_FALSE(fake.window(first).exists);
    EXPECT_TRUE(fake.window(second).exists);
    // A paint that reaches the replaced window does nothing to the new one.
    EXPECT_FALSE(fake.deliver(first, {Kind::Paint, {}, 0}));

    EXPECT_EQ(pointer.watchedForOutsideClicks(), std::vector<WindowHandle>{second});

    fake.deliver(second, {Kind::LeftDown, {3, 3}, 0});
    EXPECT_EQ(currentPopup(), 0u);
    EXPECT_FALSE(fake.window(second).exists);
    EXPECT_TRUE(pointer.watchedForOutsideClicks().empty());
}

TEST_F(PointerInputTest, PopupsNearTheScreensEdgeStayOnTheMonitor)
{
    fake.setDisplays({800, 600}, {{0, 0, 800, 600}}, true);
    TableRef hud = runningHud();
    ItemRef opener = add(hud, solidItem(1, {40, 20}, kRed, {500, 400}));
    ItemRef popup(new TableItemServerPopup);
    popup->setPopup(solidItem(0, {200, 100}, kBlue, {0, 0}));
    popup->calculate();
    opener->setPopup(popup);

    at(Kind::LeftUp, {505, 405}); // screen (705, 555)
    tick();
    ASSERT_NE(currentPopup(), 0u);
    EXPECT_EQ(fake.window(currentPopup()).origin, (Point{600, 500}));
}

TEST_F(PointerInputTest, ARightDragReportsEveryMoveInLayoutCoordinatesAndADropPastTheEdgeSnapsBack)
{
    // Laid out for 320x240 on a 640x480 table: layout is half of client.
    TableRef hud = runningHud({320, 240});
    ItemRef item = add(hud, solidItem(4, {40, 20}, kRed, {50, 50})); // client (100, 100)

    at(Kind::RightDown, {104, 102});
    EXPECT_EQ(pointer.captureCalls(), (std::vector<std::string>{"capture 0x" + formatText("%x", static_cast<unsigned>(cover))}));
    EXPECT_EQ(logLines("[WindowUpdaterServer] Item right clicked").size(), 1u);
    const int presents = fake.presentCount();
    at(Kind::MouseMove, {124, 112});
    EXPECT_EQ(fake.presentCount(), presents) << "the move waits for the covers' next frame";
    nextFrame();
    at(Kind::MouseMove, {144, 122});
    nextFrame();
    EXPECT_EQ(sent("setPosition"),
              (std::vector<std::string>{"4\tTableItem\tsetPosition\t60,55", "4\tTableItem\tsetPosition\t70,60"}));
    EXPECT_EQ(fake.presentCount(), presents + 2) << "each move's frame repaints the cover";
    at(Kind::RightUp, {144, 122});
    EXPECT_EQ(pointer.captureCalls().back(), "release");
    EXPECT_EQ(sent("setPosition").size(), 2u) << "a drop inside the cover is not corrected";

    // Dropped far left and below: pulled back whole against the left and bottom edges.
    at(Kind::RightDown, {141, 121});
    at(Kind::MouseMove, {-300, 700});
    at(Kind::RightUp, {-300, 700});
    const auto lines = sent("setPosition");
    // Client left -50 and top 530 - 20 = 510 are layout (-25, 255).
    EXPECT_EQ(lines.back(), "4\tTableItem\tsetPosition\t-25,255");
    EXPECT_EQ(item->getPosition(), (Point{-25, 255}));

    // A right press on empty space changes nothing; on a fixed item it takes no capture.
    auto fixed = SharedPtr<ClickableItem>(new ClickableItem(itemChanges));
    fixed->setPosition(200, 20);
    fixed->setVisible(true);
    add(hud, fixed);
    const size_t before = sent("setPosition").size();
    at(Kind::RightDown, {600, 400});
    at(Kind::RightDown, {402, 42});
    at(Kind::MouseMove, {450, 60});
    at(Kind::RightUp, {450, 60});
    EXPECT_EQ(sent("setPosition").size(), before);
    EXPECT_EQ(logLines("Item right clicked").size(), 4u);
    EXPECT_EQ(pointer.captureCalls().size(), 4u) << "two drags, each a capture and its release";
}

TEST_F(PointerInputTest, DraggingTheMenuIconReportsTheMenuPosition)
{
    TableRef hud = runningHud();
    const ItemRef icon = hud->hud().itemsSnapshot().at(0);
    icon->setSize(16, 16); // no icon image in this test's data
    icon->setVisible(true);
    const Point at0 = icon->getPosition();
    at(Kind::RightDown, {at0.x + 1, at0.y + 1});
    at(Kind::MouseMove, {at0.x + 11, at0.y + 21});
    at(Kind::RightUp, {at0.x + 11, at0.y + 21});
    EXPECT_EQ(sent("setMenuItemPos"),
              (std::vector<std::string>{formatText("7\tWindowUpdater\tsetMenuItemPos\t%d,%d", at0.x + 10, at0.y + 20)}));
    EXPECT_EQ(sent("TableItem\tsetPosition").size(), 0u) << "the icon's own report has no id";
}

TEST_F(PointerInputTest, RemovingItemsKeepsTheDragAndThePendingTooltipOnTheirOwnItems)
{
    TableRef hud = runningHud();
    ItemRef first = add(hud, solidItem(1, {40, 20}, kRed, {10, 300}));
    ItemRef tipped = add(hud, solidItem(2, {40, 20}, kRed, {100, 100}));
    tipped->setToolTip("mine");
    ItemRef dragged = add(hud, solidItem(3, {40, 20}, kRed, {300, 100}));

    at(Kind::MouseMove, {105, 105});
    at(Kind::RightDown, {305, 105});
    hud->removeTableItem(first);
    at(Kind::MouseMove, {315, 115});
    EXPECT_EQ(sent("setPosition"), (std::vector<std::string>{"3\tTableItem\tsetPosition\t310,110"}));
    pointer.movePointer({kTableOrigin.x + 105, kTableOrigin.y + 105});
    fake.advanceTicks(300);
    fireTooltipTimer(cover);
    tick();
    ASSERT_NE(currentTip(), 0u);
    EXPECT_EQ(WindowToolTip::current()->text(), "mine");

    // The dragged item goes: the drag ends with it, and a later move reports nothing.
    const size_t reported = sent("setPosition").size();
    hud->removeTableItem(dragged);
    at(Kind::MouseMove, {340, 140});
    at(Kind::RightUp, {340, 140});
    EXPECT_EQ(sent("setPosition").size(), reported);
    EXPECT_EQ(pointer.captureCalls().back(), "release");
    EXPECT_EQ(pointer.captureWindow(), 0u);
}

TEST_F(PointerInputTest, WindowsDestroyedByTheirOwnerStopBeingCurrent)
{
    TableRef hud = runningHud();
    ItemRef item = add(hud, solidItem(1, {40, 20}, kRed, {100, 100}));
    item->setToolTip("VPIP 23");
    ItemRef popup(new TableItemServerPopup);
    popup->setPopup(solidItem(0, {60, 30}, kBlue, {0, 0}));
    item->setPopup(popup);

    at(Kind::MouseMove, {110, 105});
    fake.advanceTicks(300);
    fireTooltipTimer(cover);
    at(Kind::LeftUp, {110, 105});
    tick();
    const WindowHandle tip = currentTip();
    const WindowHandle open = currentPopup();
    ASSERT_NE(tip, 0u);
    ASSERT_NE(open, 0u);

    // The table closing takes the owned windows with it, outside their own close.
    fake.destroyWindow(tip);
    fake.destroyWindow(open);
    EXPECT_EQ(currentTip(), 0u);
    EXPECT_EQ(currentPopup(), 0u);

    // So the same tooltip can open again.
    at(Kind::MouseMove, {111, 105});
    fake.advanceTicks(300);
    fireTooltipTimer(cover);
    tick();
    EXPECT_NE(currentTip(), 0u);
}

TEST_F(PointerInputTest, APopupShowsTheTooltipsOfItsStatisticsAndMovesWithTheRightButton)
{
    TableRef hud = runningHud();
    ItemRef stat = solidItem(0, {30, 10}, kRed, {5, 4});
    stat->calculate();
    stat->setToolTip("WTSD 31");
    Array<ItemRef> children;
    children.add(stat);
    ItemRef group(new TableItemServerGroup(0, "g", 0, 1, false, Colour{}, children));
    group->setSize(50, 30);
    ItemRef popup(new TableItemServerPopup);
    popup->setPopup(group);
    ItemRef opener = add(hud, solidItem(1, {40, 20}, kRed, {100, 100}));
    opener->setPopup(popup);
    at(Kind::LeftUp, {105, 105});
    tick();
    const WindowHandle window = currentPopup();
    ASSERT_NE(window, 0u);
    const Point origin = fake.window(window).origin; // (305, 255)

    pointer.movePointer({origin.x + 10, origin.y + 6});
    fake.deliver(window, {Kind::MouseMove, {10, 6}, 0});
    fake.advanceTicks(1000);
    fake.deliver(window, {Kind::Timer, {}, 1});
    tick();
    EXPECT_EQ(currentTip(), 0u) << "a second is not enough";
    fake.advanceTicks(1);
    fake.deliver(window, {Kind::Timer, {}, 1});
    tick();
    ASSERT_NE(currentTip(), 0u);
    EXPECT_EQ(WindowToolTip::current()->text(), "WTSD 31");
    EXPECT_EQ(fake.window(currentTip()).owner, window);
    // Owned by the popup: it closes when the pointer leaves the statistic's area there.
    pointer.movePointer({origin.x + 40, origin.y + 6});
    fake.deliver(currentTip(), {Kind::Timer, {}, 1});
    EXPECT_EQ(currentTip(), 0u);

    fake.deliver(window, {Kind::RightDown, {5, 5}, 0});
    EXPECT_EQ(pointer.captureWindow(), window);
    fake.deliver(window, {Kind::MouseMove, {25, 15}, 0});
    EXPECT_EQ(fake.window(window).origin, (Point{origin.x + 20, origin.y + 10}));
    fake.deliver(window, {Kind::RightUp, {25, 15}, 0});
    EXPECT_EQ(pointer.captureWindow(), 0u);
}

TEST_F(PointerInputTest, ATableClosedDuringADragEndsItAndLeavesNoCapture)
{
    TableRef hud = runningHud();
    add(hud, solidItem(3, {40, 20}, kRed, {300, 100}));
    at(Kind::RightDown, {305, 105});
    ASSERT_EQ(pointer.captureWindow(), cover);

    fake.closeWindow(table);
    hud->update(); // notices the closed table and shuts the cover down
    EXPECT_FALSE(fake.window(cover).exists);
    EXPECT_EQ(pointer.captureWindow(), 0u);
    // A release that still arrives through the old path changes nothing.
    hud->hud().onRightUp(cover, {320, 110});
    hud->hud().onMouseMove(cover, {330, 120});
    EXPECT_TRUE(sent("setPosition").empty());
}

// Taking the pointer capture would wait for a frozen table's thread (the HUD's
// windows share its input state): drags on its cover and on its popup go on
// without it, and a release the window could not hear ends the drag at the
// next move that finds the button up. An answering table's drags capture.
TEST_F(PointerInputTest, DragsOnAFrozenTablesCoverAndPopupTakeNoCapture)
{
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "frozen" : "answering");
        TableRef hud = runningHud();
        ItemRef item = add(hud, solidItem(4, {40, 20}, kRed, {100, 100}));
        ItemRef popup(new TableItemServerPopup);
        popup->setPopup(solidItem(0, {50, 30}, kBlue, {0, 0}));
        ItemRef opener = add(hud, solidItem(5, {40, 20}, kRed, {300, 100}));
        opener->setPopup(popup);
        fake.setHung(table, hung);
        const std::vector<std::string> captured{"capture 0x" + formatText("%x", static_cast<unsigned>(cover))};
        const size_t reportsBefore = sent("4\tTableItem\tsetPosition").size();

        pointer.setButton(PointerButton::Right, true);
        at(Kind::RightDown, {104, 102});
        at(Kind::MouseMove, {124, 112});
        EXPECT_EQ(pointer.captureCalls(), hung ? std::vector<std::string>{} : captured);
        EXPECT_EQ(logLines("is not responding: the drag goes on without the pointer capture").size(), hung ? 1u : 0u);
        EXPECT_EQ(item->getPosition(), (Point{120, 110}));
        if (hung) {
            // Released off the cover: the next move over it drops the item where it was.
            pointer.setButton(PointerButton::Right, false);
            at(Kind::MouseMove, {150, 130});
        } else {
            at(Kind::RightUp, {124, 112});
            pointer.setButton(PointerButton::Right, false);
            EXPECT_EQ(pointer.captureCalls().back(), "release");
        }
        EXPECT_EQ(item->getPosition(), (Point{120, 110}));
        EXPECT_EQ(sent("4\tTableItem\tsetPosition").size(), reportsBefore + 1);
        at(Kind::MouseMove, {160, 140});
        EXPECT_EQ(item->getPosition(), (Point{120, 110})) << "the drag is over";

        at(Kind::LeftUp, {305, 105});
        tick();
        const WindowHandle window = currentPopup();
        ASSERT_NE(window, 0u);
        const Point origin = fake.window(window).origin;
        pointer.setButton(PointerButton::Right, true);
        fake.deliver(window, {Kind::RightDown, {5, 5}, 0});
        EXPECT_EQ(pointer.captureWindow(), hung ? 0u : window);
        fake.deliver(window, {Kind::MouseMove, {25, 15}, 0});
        EXPECT_EQ(fake.window(window).origin, (Point{origin.x + 20, origin.y + 10}));
        pointer.setButton(PointerButton::Right, false);
        if (!hung)
            fake.deliver(window, {Kind::RightUp, {25, 15}, 0});
        fake.deliver(window, {Kind::MouseMove, {45, 25}, 0});
        EXPECT_EQ(fake.window(window).origin, (Point{origin.x + 20, origin.y + 10})) << "the drag is over";
        EXPECT_EQ(pointer.captureWindow(), 0u);
        if (hung) {
            EXPECT_TRUE(pointer.captureCalls().empty());
        }

        fake.deliver(window, {Kind::LeftDown, {3, 3}, 0});
        fake.setHung(table, false);
        hud = TableRef();
        pointer.clearCaptureCalls();
    }
}
