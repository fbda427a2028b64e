/*
 * Drives HUD covers, tooltips, popups and menus against a fake window system with two overlapping
 * tables, then checks the window calls, stacking order, drawing and log lines that result. The
 * fixture adds the tables and builds HUDs on them; a test changes the fake, steps a HUD with
 * update() and reads back what the fake recorded. Recorded calls pile up until clearCalls(), so a
 * step is judged on its own calls only if the previous ones were cleared. A cover window is asked
 * for only after tick() has followed the HUD's construction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/Format.h"
#include "items/TableItemServerPopup.h"
#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowPopup.h"
#include "overlay/WindowToolTip.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/native/FakeProcessControl.h"

namespace {

using Kind = WindowEvent::Kind;

const Colour kRed = Colour::fromRgb(250, 20, 20);
// How far a cover reaches past its table: table point (110, 105) is cover point (160, 155).
const Point kMargin{50, 50};

std::string describeFlags(const WindowPosition& position)
{
    return formatText("window %u flags 0x%04x", static_cast<unsigned>(position.window), position.flags);
}

// Two overlapping tables, "upper" stacked over "lower" and active, each with a HUD.
class WindowStackingTest : public OverlayTest {
protected:
    // The base fixture is set up before its fake is used. The tables share x 400 to 840 and y 300
    // to 630, and the one added second is expected on top and active.
    void SetUp() override
    {
        OverlayTest::SetUp();
        lower = fake.addTable({200, 150}, {640, 480}, "Lower");
        upper = fake.addTable({400, 300}, {640, 480}, "Upper");
    }

    TableRef hudOn(int id, WindowHandle table)
    {
        return TableRef(new WindowUpdaterServer(ports(), id, table, "Stars", "layout", {640, 0, 640, 480}, 0));
    }

    // Index from the top of the Z-order, 0 being the topmost. A window that is not in the order
    // gets the order's size, one past the last index.
    int place(WindowHandle window)
    {
        const auto order = fake.stacking();
        return static_cast<int>(std::find(order.begin(), order.end(), window) - order.begin());
    }

    // What every step must leave: each window call carried the flags that keep
    // the tables' order and activation; the upper table is still over the lower
    // one and active; each cover sits directly above its own table.
    void expectTablesUntouched(const std::string& step, std::vector<std::pair<WindowHandle, WindowHandle>> covers)
    {
        SCOPED_TRACE(step);
        for (const WindowPosition& position : fake.positions())
            EXPECT_EQ(position.flags & WindowPosFlag::Required, WindowPosFlag::Required) << describeFlags(position);
        EXPECT_LT(place(upper), place(lower));
        EXPECT_EQ(fake.activeWindow(), upper);
        // Being directly above means an index one smaller: upper cover 0, upper 1, lower cover 2,
        // lower 3. A tooltip on top shifts them all by one and the check still holds.
        for (const auto& [cover, table] : covers)
            EXPECT_EQ(place(cover), place(table) - 1) << "cover " << cover << " over table " << table;
        // Forgets the checked calls, so the flags tested after the next step are that step's own.
        fake.clearCalls();
    }

    WindowHandle lower = 0;
    WindowHandle upper = 0;
};

} // namespace

TEST_F(WindowStackingTest, EveryCoverOperationLeavesTheTablesInTheirOrder)
{
    for (const bool adjust : {false, true}) {
        SCOPED_TRACE(adjust ? "with the window-position setting" : "without it: resizes raise the cover");
        // Set before the HUDs are built, so each pass runs from creation to release under one
        // value.
        Settings::setAdjustWindowPos(adjust);
        TableRef lowerHud = hudOn(1, lower);
        TableRef upperHud = hudOn(2, upper);
        tick();
        const WindowHandle lowerCover = lowerHud->getCoverWindow();
        const WindowHandle upperCover = upperHud->getCoverWindow();
        const std::vector<std::pair<WindowHandle, WindowHandle>> covers{{lowerCover, lower}, {upperCover, upper}};
        // Made at the top of the Z-order, each cover went down to its table, keeping its size.
        expectTablesUntouched("created", covers);
        // At creation the size is the table's plus one margin, 640 + 50 by 480 + 50; the updates
        // below bring it to a margin on both sides.
        EXPECT_EQ(fake.window(lowerCover).client, (Size{690, 530}));
        EXPECT_TRUE(fake.window(lowerCover).visible);

        lowerHud->update();
        upperHud->update();
        expectTablesUntouched("sized by the first step", covers);
        fake.resizeWindow(lower, {600, 400});
        lowerHud->update();
        // 600 + 2 * 50 by 400 + 2 * 50.
        EXPECT_EQ(fake.window(lowerCover).client, (Size{700, 500}));
        expectTablesUntouched("the lower table resized", covers);

        // The cover follows its table's minimised state only when update() runs. Nothing is
        // cleared between the two updates, so the check below covers the calls of both hiding and
        // showing.
        fake.setIconic(upper, true);
        upperHud->update();
        EXPECT_FALSE(fake.window(upperCover).visible);
        fake.setIconic(upper, false);
        upperHud->update();
        EXPECT_TRUE(fake.window(upperCover).visible);
        expectTablesUntouched("the upper table minimised and restored", covers);

        // The player brings the lower table forward: the system raises its cover with it.
        fake.raiseTable(lower);
        // Gives the cover a resize to carry out while its table is in front.
        // expectTablesUntouched() cannot judge this step, as it wants the upper table on top and
        // active, so the places are checked directly.
        fake.resizeWindow(lower, {640, 480});
        lowerHud->update();
        EXPECT_EQ(place(lowerCover), 0);
        EXPECT_EQ(place(lower), 1);
        // Restores the order that the later checks start from, and drops the calls made meanwhile.
        fake.raiseTable(upper);
        fake.clearCalls();

        // A tooltip, a popup and a menu over the lower table open at the top.
        ItemRef item = solidItem(3, {40, 20}, kRed, {100, 100});
        item->calculate();
        item->setToolTip("VPIP 23");
        ItemRef popup(new TableItemServerPopup);
        popup->setPopup(solidItem(0, {60, 30}, kRed, {0, 0}));
        item->setPopup(popup);
        lowerHud->addTableItem(item, 0);
        lowerHud->update();
        fake.clearCalls();
        // The pointer and the event must name the same spot: screen (310, 255) less the cover's
        // origin (150, 100) is cover point (160, 155), which lies 10 by 5 inside the item placed
        // at (100, 100) on the table.
        pointer.movePointer({200 + 110, 150 + 105});
        fake.deliver(lowerCover, {Kind::MouseMove, {110 + kMargin.x, 105 + kMargin.y}, 0});
        // The hover is played by hand: the clock moves on, the timer fires, and tick() runs before
        // the current tooltip is read.
        fake.advanceTicks(300);
        fireTooltipTimer(lowerCover);
        tick();
        const auto tip = WindowToolTip::current();
        ASSERT_TRUE(tip);
        EXPECT_EQ(place(tip->window()), 0);
        expectTablesUntouched("a tooltip", covers);

        fake.deliver(lowerCover, {Kind::LeftUp, {110 + kMargin.x, 105 + kMargin.y}, 0});
        tick();
        const auto open = WindowPopup::current();
        ASSERT_TRUE(open);
        EXPECT_EQ(place(open->window()), 0);
        expectTablesUntouched("a popup", covers);
        // Dragged with the right button, it stays on top and leaves the tables alone.
        fake.deliver(open->window(), {Kind::RightDown, {5, 5}, 0});
        pointer.movePointer({500, 500});
        fake.deliver(open->window(), {Kind::MouseMove, {30, 30}, 0});
        fake.deliver(open->window(), {Kind::RightUp, {30, 30}, 0});
        expectTablesUntouched("the popup dragged", covers);

        ASSERT_TRUE(lowerHud->hud().openMenuWindow({300, 200}, {{"Treat as 6 Max", 1, {}}}, [](int) {}));
        tick();
        const auto menu = WindowMenu::current();
        ASSERT_TRUE(menu);
        EXPECT_EQ(place(menu->window()), 0);
        expectTablesUntouched("a menu", covers);
        menu->close();
        open->close();
        tip->close();

        // Both HUDs are released and tick() run before the next pass builds new ones with the same
        // ids on the same tables.
        lowerHud = TableRef();
        upperHud = TableRef();
        tick();
        fake.clearCalls();
    }
}

// A step off the GUI thread (a drag polled by the mouse monitor, the owner's
// destruction) hands its window calls to the GUI thread without waiting.
TEST_F(WindowStackingTest, CallsOffTheGuiThreadAreAsynchronous)
{
    Settings::setAdjustWindowPos(false);
    TableRef hud = hudOn(1, lower);
    tick();
    hud->update();
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(fake.positions().empty());
    for (const WindowPosition& position : fake.positions())
        EXPECT_EQ(position.flags & WindowPosFlag::AsyncWindowPos, 0u) << describeFlags(position);
    fake.clearCalls();

    fake.resizeWindow(lower, {600, 400});
    fake.setIconic(lower, true);
    // Each thread is joined before the table changes again, so the first update sees it minimised
    // and hides the cover, and the second sees it restored and shows it.
    std::thread([&] { hud->update(); }).join();
    fake.setIconic(lower, false);
    std::thread([&] { hud->update(); }).join();
    const auto positions = fake.positions();
    const auto described = fake.calls();
    EXPECT_NE(std::find(described.begin(), described.end(), "pos keepz hide async"), described.end());
    EXPECT_NE(std::find(described.begin(), described.end(), "pos keepz show async"), described.end());
    for (const WindowPosition& position : positions) {
        EXPECT_EQ(position.flags & WindowPosFlag::AsyncWindowPos, WindowPosFlag::AsyncWindowPos)
            << describeFlags(position);
        EXPECT_EQ(position.flags & WindowPosFlag::Required, WindowPosFlag::Required) << describeFlags(position);
    }
}

// A frozen table is told once when it is seen hung and once when it answers
// again; its cover goes on following it and drawing meanwhile.
TEST_F(WindowStackingTest, AHungTableIsLoggedOnceEachWayAndItsCoverKeepsDrawing)
{
    TableRef hud = hudOn(1, lower);
    tick();
    hud->update();
    const WindowHandle cover = hud->getCoverWindow();
    auto item = SharedPtr<SolidItem>(new SolidItem(3, {10, 10}, kRed, itemChanges));
    item->setVisible(true);
    hud->addTableItem(item, 0);
    hud->update();

    const std::string hung = formatText("Table window 0x%08x is not responding", static_cast<unsigned>(lower));
    const std::string again = formatText("Table window 0x%08x is responding again", static_cast<unsigned>(lower));
    // The line counts are running totals over all the steps. The last two steps each advance half
    // of checkMs: after the first half the table is not asked again and the totals stay at 2 and
    // 1, after the second the full pause has passed and the answer is logged.
    struct Step {
        const char* what;
        bool hung;
        uint32_t laterMs;
        size_t hungLines, againLines;
    } steps[] = {
        {"answering: nothing said", false, TableResponse::checkMs, 0, 0},
        {"seen hung", true, TableResponse::checkMs, 1, 0},
        {"still hung, asked again", true, TableResponse::checkMs, 1, 0},
        {"answering again", false, TableResponse::checkMs, 1, 1},
        {"hung once more", true, TableResponse::checkMs, 2, 1},
        {"answering within the pause: not asked yet", false, TableResponse::checkMs / 2, 2, 1},
        {"asked after the pause", false, TableResponse::checkMs / 2, 2, 2},
    };
    int presents = fake.presentCount();
    bool red = true;
    Point origin{200, 150};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        fake.setHung(lower, step.hung);
        fake.advanceTicks(step.laterMs);
        // Each step moves the table and changes the item's colour, so the cover has a place to
        // follow and something new to draw: the first step expects it at (153, 100), with exactly
        // one more present.
        origin.x += 3;
        fake.moveWindowTo(lower, origin);
        red = !red;
        item->recolour(red ? kRed : Colour::fromRgb(20, 20, 250));
        hud->update();
        EXPECT_EQ(logLines(hung).size(), step.hungLines);
        EXPECT_EQ(logLines(again).size(), step.againLines);
        EXPECT_EQ(fake.window(cover).origin, (Point{origin.x - kMargin.x, origin.y - kMargin.y}));
        EXPECT_EQ(fake.presentCount(), ++presents);
    }
}

// A table whose process runs above the HUD's integrity level is said once per
// table, with both levels; drawing goes on and nothing asks again.
TEST_F(WindowStackingTest, ATableAboveTheHudsIntegrityLevelIsLoggedOnceWithBothLevels)
{
    FakeProcessControl control;
    processes = &control;
    struct Case {
        const char* what;
        bool readable;
        uint32_t level;
        const char* expected; // null: nothing logged
    } cases[] = {
        {"elevated", true, 0x3000, "at integrity level High (0x3000), above the HUD's Medium (0x2000)"},
        {"system", true, 0x4000, "at integrity level System (0x4000), above the HUD's Medium (0x2000)"},
        {"the same level", true, 0x2000, nullptr},
        {"below", true, 0x1000, nullptr},
        {"unreadable", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control.calls.clear();
        control.integrityLevels.clear();
        // For the unreadable case the map stays empty, so process 4242 has no level to read.
        if (c.readable)
            control.integrityLevels[4242] = c.level;
        // The log keeps the lines of earlier cases, so each case counts from here.
        const size_t before = logLines("integrity level").size();
        TableRef hud = hudOn(1, lower);
        tick();
        auto item = SharedPtr<SolidItem>(new SolidItem(3, {10, 10}, kRed, itemChanges));
        item->setVisible(true);
        hud->addTableItem(item, 0);
        const int presents = fake.presentCount();
        // Three updates with time passing between them would show a repeated line or a second
        // read. The colours go blue, red, blue, so each update has a change to draw.
        for (int step = 0; step < 3; ++step) {
            item->recolour(step % 2 ? kRed : Colour::fromRgb(20, 20, 250));
            fake.advanceTicks(1000);
            hud->update();
        }
        EXPECT_EQ(fake.presentCount(), presents + 3) << "the cover keeps drawing";
        const auto lines = logLines("integrity level");
        // Stops the test on a wrong count, before lines.back() is used.
        ASSERT_EQ(lines.size(), before + (c.expected ? 1 : 0));
        if (c.expected) {
            EXPECT_NE(lines.back().find(formatText("Table window 0x%08x belongs to process 4242",
                                                   static_cast<unsigned>(lower))),
                      std::string::npos)
                << lines.back();
            EXPECT_NE(lines.back().find(c.expected), std::string::npos) << lines.back();
        }
        EXPECT_EQ(std::count(control.calls.begin(), control.calls.end(), "processIntegrityLevel 4242"), 1)
            << "read once, failing or not";
        // Released inside the loop, so the next case's HUD looks at the same table afresh.
        hud = TableRef();
        tick();
    }
}
