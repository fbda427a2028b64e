#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Guarded.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverClock.h"
#include "overlay/CoverSchedule.h"
#include "overlay/OverlayFixture.h"
#include "overlay/OverlayLock.h"
#include "overlay/WindowPopup.h"
#include "overlay/WindowToolTip.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowMouseMonitor.h"
#include "overlay/WindowUpdaterServer.h"

namespace {

// An item that records its clicks, or throws from them. The monitor's thread
// clicks it while the test reads what it recorded.
class ClickItem : public TableItemServer {
public:
    ClickItem() : TableItemServer(5, "Clicker") { setSize(30, 20); }
    bool onClick(int x, int y, int) override
    {
        recorded_.lock()->push_back({x, y});
        if (throws)
            throw Exception("click failed");
        return true;
    }
    std::vector<Point> clicks() const { return *recorded_.lock(); }
    std::atomic<bool> throws{false};

private:
    Guarded<std::vector<Point>> recorded_;
};

class WindowMouseMonitorTest : public OverlayTest {
protected:
    void TearDown() override
    {
        huds.clear(); // their destruction ends the monitor
        WindowMouseMonitor::endRetired();
        OverlayTest::TearDown();
    }

    // A table at (200 + 700 n, 150) with a running HUD; the screen area of its
    // cover lies under the pointer's window lookup.
    TableRef addHud(const std::string& clientName)
    {
        const int n = static_cast<int>(huds.size());
        const WindowHandle table = fake.addTable({200 + 700 * n, 150}, {640, 480}, "Table");
        TableRef hud(new WindowUpdaterServer(ports(), n + 1, table, clientName, "layout", {640, 0, 640, 480}, 0));
        tick();
        hud->update();
        pointer.setWindowAt({150 + 700 * n, 100, 740, 580}, hud->getCoverWindow());
        huds.push_back(hud);
        return hud;
    }

    // A visible click-recording item at (100, 100) of the HUD's table.
    static ClickItem* addClicker(const TableRef& hud)
    {
        auto* clicker = new ClickItem;
        const ItemRef item(clicker);
        item->setPosition(100, 100);
        item->setVisible(true);
        hud->addTableItem(item, 0);
        return clicker;
    }

    // Screen point of a table client point of HUD n.
    static Point screenOf(int n, Point tablePoint) { return {200 + 700 * n + tablePoint.x, 150 + tablePoint.y}; }

    // One pass of the monitor on a thread of its own, as the monitor's thread runs it.
    static void passOnItsThread(WindowMouseMonitor& monitor)
    {
        std::thread thread([&] { monitor.pass(); });
        thread.join();
    }

    // The covers' clock runs the frames asked for since its last run, on the GUI thread.
    void nextFrame()
    {
        fake.advanceTicks(CoverClock::frameMs);
        covers.run();
    }

    std::vector<TableRef> huds;
};

} // namespace

// The monitor's thread only moves the item and asks the covers' clock for a
// frame: the update step, which moves and repaints windows, stays on the GUI
// thread, and the frame it runs shows the drag.
TEST_F(WindowMouseMonitorTest, ADragOnTheMonitorsThreadRunsNoStepThereAndItsFrameShowsIt)
{
    TableRef hud = addHud("Stars");
    const WindowHandle cover = hud->getCoverWindow();
    ItemRef item = solidItem(4, {40, 20}, Colour::fromRgb(250, 20, 20), {100, 100});
    item->calculate();
    hud->addTableItem(item, 0);
    nextFrame();
    WindowMouseMonitor monitor{fake, pointer};
    monitor.add(hud->hud().key(), cover);
    const int paints = fake.paintCount();

    pointer.movePointer(screenOf(0, {105, 105}));
    pointer.setButton(PointerButton::Right, true);
    passOnItsThread(monitor);
    pointer.movePointer(screenOf(0, {165, 125}));
    passOnItsThread(monitor);
    EXPECT_EQ(item->getPosition(), (Point{160, 120}));
    EXPECT_EQ(fake.paintCount(), paints) << "no step ran on the monitor's thread";

    nextFrame();
    EXPECT_EQ(fake.paintCount(), paints + 1) << "one frame shows both moves";
    const Image shown = fake.presented(cover);
    const Point margin{50, 50};
    EXPECT_EQ(alphaOf(shown.at(margin.x + 170, margin.y + 125)), 255u) << "the item where the drag took it";
    EXPECT_EQ(alphaOf(shown.at(margin.x + 105, margin.y + 105)), 0u) << "and no longer where it was";
    pointer.setButton(PointerButton::Right, false);
    passOnItsThread(monitor);
}

// A hover heard on the monitor's thread arms the tooltip's timer through the
// GUI thread's queue; the update step never opens a tooltip, the timer does.
TEST_F(WindowMouseMonitorTest, AHoverOnTheMonitorsThreadOpensItsTooltipAtTheTimerNotAtAStep)
{
    TableRef hud = addHud("Stars");
    const WindowHandle cover = hud->getCoverWindow();
    ItemRef item = solidItem(4, {40, 20}, Colour::fromRgb(250, 20, 20), {100, 100});
    item->calculate();
    item->setToolTip("VPIP 23");
    hud->addTableItem(item, 0);
    WindowMouseMonitor monitor{fake, pointer};
    monitor.add(hud->hud().key(), cover);

    pointer.movePointer(screenOf(0, {110, 105}));
    passOnItsThread(monitor);
    EXPECT_EQ(fake.window(cover).timers.count(PointerSession::kTooltipTimerId), 0u) << "no timer off the GUI thread";
    tick();
    EXPECT_EQ(fake.window(cover).timers.count(PointerSession::kTooltipTimerId), 1u) << "armed by the GUI thread";

    fake.advanceTicks(300);
    hud->update();
    nextFrame();
    tick();
    EXPECT_FALSE(WindowToolTip::current()) << "steps open no tooltip";
    fireTooltipTimer(cover);
    tick();
    ASSERT_TRUE(WindowToolTip::current());
    EXPECT_EQ(WindowToolTip::current()->text(), "VPIP 23");
}

TEST_F(WindowMouseMonitorTest, RunsWhileAPolledTableIsOpen)
{
    addHud("Stars");
    EXPECT_FALSE(WindowMouseMonitor::isRunning());
    addHud("OnGame Poker");
    addHud("Poker OnGame Network");
    EXPECT_TRUE(WindowMouseMonitor::isRunning());
    EXPECT_EQ(WindowMouseMonitor::coverCount(), 2);

    huds.erase(huds.begin() + 1); // one polled table closes: the other is still polled
    EXPECT_TRUE(WindowMouseMonitor::isRunning());
    EXPECT_EQ(WindowMouseMonitor::coverCount(), 1);
    huds.pop_back();
    EXPECT_FALSE(WindowMouseMonitor::isRunning());

    addHud("OnGame Poker"); // a later one starts a new monitor
    EXPECT_TRUE(WindowMouseMonitor::isRunning());
    EXPECT_EQ(WindowMouseMonitor::coverCount(), 1);
}

TEST_F(WindowMouseMonitorTest, CoverRegisteringWhileTheLastOneGoesIsAlwaysPolled)
{
    // Teardown of the monitor and a new registration race from two threads.
    for (int round = 0; round < 50; ++round) {
        const uint32_t leaving = 1000 + 2 * round;
        const uint32_t coming = leaving + 1;
        WindowMouseMonitor::addCover(leaving, 0x10, fake, pointer);
        std::thread remover([&] { WindowMouseMonitor::removeHud(leaving); });
        std::thread adder([&] { WindowMouseMonitor::addCover(coming, 0x20, fake, pointer); });
        remover.join();
        adder.join();
        ASSERT_TRUE(WindowMouseMonitor::isRunning()) << round;
        ASSERT_EQ(WindowMouseMonitor::coverCount(), 1) << round;
        WindowMouseMonitor::removeHud(coming);
        ASSERT_FALSE(WindowMouseMonitor::isRunning()) << round;
    }
}

// These drive a monitor of their own, pass by pass, over a table that the
// process's monitor thread leaves alone.
TEST_F(WindowMouseMonitorTest, ButtonsOverAnItemReachTheHudAsTheCoverWould)
{
    TableRef hud = addHud("Stars");
    ClickItem* clicker = addClicker(hud);

    WindowMouseMonitor monitor{fake, pointer};
    monitor.add(hud->hud().key(), hud->getCoverWindow());
    struct Step {
        Point at; // table client coordinates
        bool left;
    };
    // Over the item: a press held for two passes and a release make one click.
    // Over a transparent part of the cover (which the system may still name as
    // the window there): nothing, however the button goes.
    const Step steps[] = {{{105, 104}, false}, {{105, 104}, true}, {{105, 104}, true}, {{106, 104}, false},
                          {{300, 300}, true},  {{300, 300}, false}};
    for (const Step& step : steps) {
        pointer.movePointer(screenOf(0, step.at));
        pointer.setButton(PointerButton::Left, step.left);
        monitor.pass();
    }
    EXPECT_EQ(logLines("[WindowMouseMonitor] Monitoring new window.").size(), 1u);
    EXPECT_EQ(logLines("[WindowMouseMonitor] Sending LButtonDown").size(), 1u);
    EXPECT_EQ(logLines("[WindowMouseMonitor] Sending LButtonUp").size(), 1u);
    EXPECT_EQ(clicker->clicks(), (std::vector<Point>{{6, 4}}));
}

TEST_F(WindowMouseMonitorTest, CoverThatHearsThePointerItselfIsNotServedTwice)
{
    TableRef hud = addHud("Stars");
    ClickItem* clicker = addClicker(hud);
    WindowMouseMonitor monitor{fake, pointer};
    monitor.add(hud->hud().key(), hud->getCoverWindow());
    const WindowHandle cover = hud->getCoverWindow();
    const Point onItem{110, 110};
    const Point coverPoint{onItem.x + 50, onItem.y + 50}; // the cover starts a margin before the table
    pointer.movePointer(screenOf(0, onItem));
    // The cover's own messages for the click: they alone click the item.
    fake.deliver(cover, {WindowEvent::Kind::MouseMove, coverPoint, 0});
    for (bool left : {true, false}) {
        pointer.setButton(PointerButton::Left, left);
        fake.deliver(cover, {left ? WindowEvent::Kind::LeftDown : WindowEvent::Kind::LeftUp, coverPoint, 0});
        monitor.pass();
    }
    EXPECT_EQ(clicker->clicks().size(), 1u);
    EXPECT_TRUE(logLines("Sending LButton").empty());
    // The table's program keeps the next click from the cover: polling delivers it.
    pointer.movePointer(screenOf(0, {onItem.x + 1, onItem.y}));
    for (bool left : {true, false}) {
        pointer.setButton(PointerButton::Left, left);
        monitor.pass();
    }
    EXPECT_EQ(clicker->clicks().size(), 2u);
}

TEST_F(WindowMouseMonitorTest, HandlerFailuresAreLoggedAndPollingGoesOn)
{
    TableRef hud = addHud("Stars");
    ClickItem* clicker = addClicker(hud);
    clicker->throws = true;
    WindowMouseMonitor monitor{fake, pointer};
    monitor.add(hud->hud().key(), hud->getCoverWindow());
    pointer.movePointer(screenOf(0, {110, 110}));
    for (bool left : {true, false, true, false}) {
        pointer.setButton(PointerButton::Left, left);
        EXPECT_NO_THROW(monitor.pass());
    }
    EXPECT_EQ(clicker->clicks().size(), 2u); // the second click still arrives
    EXPECT_EQ(logLines("[WindowMouseMonitor (Error)] Exception: click failed").size(), 2u);
}

TEST_F(WindowMouseMonitorTest, OpenMenuWindowIsServedByPolling)
{
    TableRef hud = addHud("OnGame Poker");
    pointer.movePointer({500, 300});
    hud->hud().itemsSnapshot().at(0)->onClick(0, 0, 0);
    tick();
    const std::shared_ptr<WindowMenu> menu = [] {
        std::lock_guard lock(overlayLock());
        return WindowMenu::current();
    }();
    ASSERT_NE(menu, nullptr);
    const Rect bounds = menu->bounds();
    pointer.setWindowAt(bounds, menu->window());
    const Rect reset = menu->layout().entryRect(2); // "Reset"
    // The process's monitor thread polls the (fake) pointer every 10 ms.
    pointer.movePointer({bounds.x + reset.x + 5, bounds.y + reset.y + 5});
    pointer.setButton(PointerButton::Left, true);
    for (int wait = 0; wait < 200 && outbox.lines().empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pointer.setButton(PointerButton::Left, false);
    EXPECT_EQ(outbox.lines(), std::vector<std::string>{"1\tWindowUpdater\treset"});
    std::lock_guard lock(overlayLock());
    EXPECT_EQ(WindowMenu::current(), nullptr);
}

TEST_F(WindowMouseMonitorTest, WherePointerEventsAreReportedARestingPointerWakesNothing)
{
    pointer.reportEvents(true);
    TableRef hud = addHud("OnGame Poker");
    ClickItem* clicker = addClicker(hud);
    auto waitFor = [](auto&& done) {
        for (int wait = 0; wait < 300 && !done(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    // With nothing open and the pointer still, the thread waits for an event.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<int> waits = pointer.eventWaits();
        return !waits.empty() && waits.back() == WindowMouseMonitor::kRestMs;
    }));
    EXPECT_TRUE(pointer.eventsWatched());

    // Each move or button change is an event: a press and a release over the
    // item make one click without waiting out the resting timeout.
    pointer.movePointer(screenOf(0, {105, 104}));
    pointer.setButton(PointerButton::Left, true);
    ASSERT_TRUE(waitFor([&] { return !logLines("[WindowMouseMonitor] Sending LButtonDown").empty(); }));
    pointer.setButton(PointerButton::Left, false);
    ASSERT_TRUE(waitFor([&] { return !clicker->clicks().empty(); }));
    EXPECT_EQ(clicker->clicks(), (std::vector<Point>{{5, 4}}));

    // The last cover going ends the thread and its watch.
    hud.reset();
    huds.clear();
    EXPECT_FALSE(WindowMouseMonitor::isRunning());
    WindowMouseMonitor::endRetired();
    EXPECT_FALSE(pointer.eventsWatched());
}

TEST_F(WindowMouseMonitorTest, AHudsStopNeverWaitsForTheMonitorThreadToTakeItsHookDown)
{
    pointer.reportEvents(true);
    auto waitFor = [](auto&& done) {
        for (int wait = 0; wait < 500 && !done(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    addHud("OnGame Poker");
    ASSERT_TRUE(waitFor([&] { return pointer.eventsWatched(); }));

    // The system takes its time over the hook: the HUD's stop, on the GUI
    // thread, must return all the same. A watchdog lets the teardown go after
    // a few seconds, so a stop that waits shows as a failure, not a hang.
    pointer.holdEventsTeardown(true);
    std::atomic<bool> stopped{false};
    std::atomic<bool> watchdogReleased{false};
    std::thread watchdog([&] {
        for (int wait = 0; wait < 500 && !stopped.load(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stopped.load()) {
            watchdogReleased = true;
            pointer.holdEventsTeardown(false);
        }
    });
    huds.clear();
    stopped = true;
    watchdog.join();
    EXPECT_FALSE(watchdogReleased.load()) << "the stop waited for the monitor thread's teardown";
    EXPECT_FALSE(WindowMouseMonitor::isRunning());
    ASSERT_TRUE(pointer.waitForHeldTeardown(5000)) << "the thread was asked to end";

    // A table of the same kind comes while the old hook is still going: it is
    // monitored at once, and its thread hooks the pointer once the old hook is down.
    addHud("OnGame Poker");
    EXPECT_TRUE(WindowMouseMonitor::isRunning());
    EXPECT_EQ(WindowMouseMonitor::coverCount(), 1);
    EXPECT_EQ(pointer.eventWatchers(), 1) << "the old hook is still held; the new thread waits for it";
    pointer.holdEventsTeardown(false);
    EXPECT_TRUE(waitFor([&] { return pointer.eventWatchers() == 1 && !pointer.waitForHeldTeardown(0); }));

    // The exit waits for a thread that is still ending.
    huds.clear();
    WindowMouseMonitor::endRetired();
    EXPECT_FALSE(pointer.eventsWatched());
}
