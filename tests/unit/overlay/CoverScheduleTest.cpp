#include <gtest/gtest.h>

#include "overlay/CoverClock.h"
#include "overlay/CoverSchedule.h"
#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/TableResponse.h"
#include "overlay/TableReader.h"
#include "overlay/TableWatch.h"
#include "overlay/WindowUpdaterServer.h"

namespace {

// The steps as the GUI thread runs them: the one clock's timer and wake-ups
// drive every cover, in fake time.
class CoverScheduleTest : public OverlayTest {
protected:
    TableRef runningHud(int id = 7)
    {
        if (!table)
            table = fake.addTable({200, 150}, {640, 480}, "Table One", 4242);
        TableRef hud(new WindowUpdaterServer(ports(), id, table, "Stars", "layout", {640, 0, 640, 480}, 0));
        tick();
        covers.run(); // the first step, due at once
        return hud;
    }

    // An 8x8 item shown on the cover, and the steps that follow for 100 ms.
    ItemRef shownItem(const TableRef& hud, int id, Colour colour, Point at)
    {
        ItemRef item = solidItem(id, {8, 8}, colour, at);
        hud->addTableItem(item, 0);
        hud->showTableItem(item);
        runFor(100);
        return item;
    }

    // Runs the schedule as the GUI thread would for `ms`: at once for a posted
    // wake-up, else when the timer it armed fires.
    int runFor(uint32_t ms)
    {
        int runs = 0;
        const uint32_t end = fake.tickCount() + ms;
        for (;;) {
            if (fake.wakeCount() > wakesSeen_) {
                wakesSeen_ = fake.wakeCount();
            } else {
                const uint32_t due = fake.armedAt();
                if (fake.armedMs() < 0 || static_cast<int32_t>(end - due) < 0)
                    break;
                if (static_cast<int32_t>(due - fake.tickCount()) > 0)
                    fake.advanceTicks(due - fake.tickCount());
            }
            covers.run();
            ++runs;
        }
        fake.advanceTicks(end - fake.tickCount());
        return runs;
    }

    WindowHandle table = 0;

private:
    int wakesSeen_ = 0;
};

TEST_F(CoverScheduleTest, ABurstOfCommandsGivesOneRepaintPerFrame)
{
    TableRef hud = runningHud();
    shownItem(hud, 1, Colour::fromRgb(0, 0, 255), {10, 10});
    const uint64_t paints = hud->hud().repaintChecks();
    const int wakes = fake.wakeCount();

    for (int i = 0; i < 1000; ++i)
        clientChangesAndRefreshes(hud);
    EXPECT_EQ(fake.wakeCount(), wakes + 1) << "one wake-up for the whole burst";
    runFor(CoverClock::frameMs);
    EXPECT_EQ(hud->hud().repaintChecks(), paints + 1);

    // Commands spread over 100 ms: at most one repaint per frame, and the last change shown.
    for (int ms = 0; ms < 100; ++ms) {
        clientChangesAndRefreshes(hud);
        runFor(1);
    }
    runFor(CoverClock::frameMs);
    EXPECT_GE(hud->hud().repaintChecks() - (paints + 1), 5);
    EXPECT_LE(hud->hud().repaintChecks() - (paints + 1), (100 + static_cast<int>(CoverClock::frameMs)) / static_cast<int>(CoverClock::frameMs) + 1);
    EXPECT_FALSE(hud->hud().needsRedraw());
}

// The painting surface is kept while repaints follow each other (a fresh one
// per repaint costs more than the layered update), goes back to the system
// soon after they stop, and goes at once with the last cover.
TEST_F(CoverScheduleTest, PaintingMemoryIsKeptWhileRepaintsFollowEachOtherAndGivenBackAfter)
{
    TableRef hud = runningHud();
    ItemRef first = shownItem(hud, 1, Colour::fromRgb(0, 0, 255), {10, 10});
    runFor(100);
    EXPECT_EQ(fake.surfaceCapacity(), (Size{})) << "quiet covers hold no painting memory";
    EXPECT_GT(fake.armedMs(), 100) << "and the clock is back on its tick alone";

    // A burst: a repaint every 20 ms for a second (a table being resized),
    // all on one surface.
    const int made = fake.surfacesMade();
    const int paints = fake.paintCount();
    for (int round = 0; round < 50; ++round) {
        static_cast<SolidItem*>(first.raw())->recolour(Colour::fromRgb(0, 0, static_cast<uint8_t>(round)));
        clientChangesAndRefreshes(hud);
        runFor(20);
    }
    EXPECT_EQ(fake.paintCount(), paints + 50);
    EXPECT_EQ(fake.surfacesMade(), made + 1);
    EXPECT_EQ(fake.surfaceCapacity(), (Size{740, 580}));
    runFor(100);
    EXPECT_EQ(fake.surfaceCapacity(), (Size{}));

    // The next change is shown in full on a surface made for it.
    shownItem(hud, 2, Colour::fromRgb(0, 255, 0), {30, 10});
    EXPECT_EQ(fake.surfacesMade(), made + 2);
    const Image shown = fake.presented(hud->getCoverWindow());
    EXPECT_EQ(alphaOf(shown.pixels[static_cast<size_t>(60) * shown.width + 60]), 255u);
    EXPECT_EQ(alphaOf(shown.pixels[static_cast<size_t>(60) * shown.width + 80]), 255u);

    hud = TableRef();
    EXPECT_EQ(fake.surfaceCapacity(), (Size{})) << "the last cover takes the surface with it";
}

TEST_F(CoverScheduleTest, ShowHideAddRemoveAndAChangedNotesIconAskForAFrame)
{
    TableRef hud = runningHud();
    ItemRef item = solidItem(1, {8, 8}, Colour::fromRgb(0, 0, 255), {10, 10});
    runFor(50);
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"add", [&] { hud->addTableItem(item, 0); }},
        {"show", [&] { hud->showTableItem(item); }},
        {"an item marks itself changed (as the notes icon does)",
         [&] { static_cast<SolidItem*>(item.raw())->recolour(Colour::fromRgb(0, 255, 0)); }},
        {"hide", [&] { hud->hideTableItem(item); }},
        {"remove", [&] { hud->removeTableItem(item); }},
        {"refresh", [&] { clientChangesAndRefreshes(hud); }},
    };
    for (const Case& c : cases) {
        const int wakes = fake.wakeCount();
        c.command();
        EXPECT_EQ(fake.wakeCount(), wakes + 1) << c.what;
        const uint64_t checks = hud->hud().repaintChecks();
        runFor(CoverClock::frameMs);
        EXPECT_EQ(hud->hud().repaintChecks(), checks + 1) << c.what << ": the step ran and looked within a frame";
    }
}

TEST_F(CoverScheduleTest, AMovingTableIsFollowedAtTheFollowsPaceUntilItRests)
{
    TableRef hud = runningHud();
    const WindowHandle cover = hud->getCoverWindow();
    runFor(1100);
    ASSERT_GT(fake.armedMs(), static_cast<int>(CoverClock::frameMs)) << "at rest: the tick";

    // A drag: the first move is seen at the tick, every later one within a follow step.
    fake.moveWindowTo(table, {210, 150});
    runFor(1000);
    const int paints = fake.paintCount();
    for (int i = 1; i <= 30; ++i) {
        fake.moveWindowTo(table, {210 + 5 * i, 150 + 2 * i});
        runFor(CoverClock::followMs);
        EXPECT_EQ(fake.window(cover).origin, (Point{160 + 5 * i, 100 + 2 * i})) << "move " << i;
    }
    EXPECT_TRUE(hud->hud().isFollowing());
    EXPECT_EQ(fake.paintCount(), paints) << "moves alone repaint nothing";

    // Resting: frames for a second more, then back to the tick.
    const int runs = runFor(1100);
    EXPECT_GE(runs, 50);
    EXPECT_FALSE(hud->hud().isFollowing());
    EXPECT_GT(fake.armedMs(), static_cast<int>(CoverClock::frameMs)) << "back to the tick";
}

TEST_F(CoverScheduleTest, TheSystemsReportOfAMovedTableStartsTheFollowAtOnce)
{
    TableRef hud = runningHud();
    runFor(1100);
    EXPECT_EQ(fake.hookCalls(), (std::vector<std::string>{"hook 4242"}));
    fake.moveWindowTo(table, {260, 150});
    const int wakes = fake.wakeCount();
    covers.onWindowEvent({ObservedWindowEvent::Kind::LocationChanged, table, 0, 0});
    EXPECT_EQ(fake.wakeCount(), wakes + 1);
    runFor(CoverClock::frameMs);
    EXPECT_EQ(fake.window(hud->getCoverWindow()).origin, (Point{210, 100}));
    EXPECT_TRUE(hud->hud().isFollowing());

    // The hook goes when its process has no covered table left.
    hud = TableRef();
    runFor(CoverClock::frameMs);
    EXPECT_EQ(fake.hookCalls().back(), "unhook 4242");
    EXPECT_EQ(covers.watch().hookCount(), 0);
}

TEST_F(CoverScheduleTest, WithoutTheSystemsReportTheTableThePlayerWorksWithIsFollowedFromTheNextMainTick)
{
    TableRef hud = runningHud();
    TableRef other = runningHud(8); // a second cover on the same table
    runFor(1100);
    const WindowHandle cover = hud->getCoverWindow();
    struct Case {
        const char* what;
        WindowHandle foreground;
        bool followedAtOnce;
    };
    const Case cases[] = {
        {"another window in front", 0x999, false},
        {"no window in front", 0, false},
        {"the covered table in front", table, true},
    };
    int x = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runFor(1500); // any follow of the last case has ended
        fake.setForegroundWindow(c.foreground);
        // The table moves and no event says so; the main frame ticks (100 ms).
        x += 20;
        fake.moveWindowTo(table, {x, 150});
        tick();
        runFor(CoverClock::frameMs);
        EXPECT_EQ(fake.window(cover).origin == (Point{x - 50, 100}), c.followedAtOnce);
        if (c.followedAtOnce) {
            EXPECT_EQ(fake.window(other->getCoverWindow()).origin, (Point{x - 50, 100}));
            // A drag: from then on every move within a frame.
            for (int i = 1; i <= 10; ++i) {
                fake.moveWindowTo(table, {x + 10 * i, 150});
                runFor(CoverClock::frameMs);
                EXPECT_EQ(fake.window(cover).origin, (Point{x + 10 * i - 50, 100})) << "move " << i;
            }
            x += 100;
        }
        runFor(1100);
        EXPECT_EQ(fake.window(cover).origin, (Point{x - 50, 100})) << "the tick finds it in any case";
    }

    // Nothing is asked while no cover exists.
    hud = TableRef();
    other = TableRef();
    runFor(100);
    const int questions = fake.foregroundQuestions();
    tick();
    EXPECT_EQ(fake.foregroundQuestions(), questions);
}

// Two dozen covers at rest leave the process nearly idle: the look at the
// table in front must not run its covers' steps every tick.
TEST_F(CoverScheduleTest, TheLookAtTheTableInFrontIsOneQuestionAndNoStepWhileItRests)
{
    TableRef hud = runningHud();
    fake.setForegroundWindow(table);
    tick();
    runFor(1500); // the step for the table that came in front, and any follow after it
    const int wakes = fake.wakeCount();
    const int questions = fake.tableQueries();
    for (int i = 0; i < 9; ++i) {
        tick();
        fake.advanceTicks(100);
        covers.run(); // only what is due: nothing, between the cover's ticks
    }
    EXPECT_EQ(fake.wakeCount(), wakes) << "no step was asked for";
    EXPECT_LE(fake.tableQueries() - questions, 9 + 2) << "a question per tick, and the cover's own tick";
}

TEST_F(CoverScheduleTest, ATableHandleTakenOverByAnotherProcessCountsAsAClosedTable)
{
    struct Case {
        const char* what;
        bool handlesCountReuse;
        bool moved; // the other window's client area is elsewhere
        bool atOnce;
    };
    // A full handle that still names a window at the same place one step
    // after it named the table has its owner asked within ownerCheckMs;
    // anything else is asked at the next step.
    const Case cases[] = {
        {"elsewhere", true, true, true},
        {"same place, truncated handle", false, false, true},
        {"same place, full handle", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t takenOver = logLines("now belongs to another process.").size();
        const size_t closed = logLines("Table closed, shutting down.").size();
        table = 0;
        fake.setHandlesCountReuse(c.handlesCountReuse);
        TableRef hud = runningHud();
        runFor(2000);
        const WindowHandle cover = hud->getCoverWindow();
        // The table closed and another program's window now has its handle.
        fake.setProcessId(table, 777);
        if (c.moved)
            fake.moveWindowTo(table, {20, 30});
        runFor(1100);
        EXPECT_EQ(hud->getCoverWindow() == 0, c.atOnce);
        runFor(TableReader::ownerCheckMs);
        EXPECT_EQ(hud->getCoverWindow(), 0u);
        EXPECT_FALSE(fake.window(cover).exists);
        EXPECT_EQ(logLines("now belongs to another process.").size(), takenOver + 1);
        EXPECT_EQ(logLines("Table closed, shutting down.").size(), closed + 1);
        EXPECT_FALSE(covers.clock().contains(hud->hud().key()));
    }
}

TEST_F(CoverScheduleTest, AnIdleStepAsksTheSystemOneQuestionAboutItsTable)
{
    TableRef hud = runningHud();
    runFor(2000);
    const int before = fake.tableQueries();
    const int runs = runFor(TableReader::ownerCheckMs);
    EXPECT_GE(runs, 9);
    // Its window every step, its client area (two questions) every few
    // seconds, its owner once in the span, whether it still answers every few seconds.
    const int span = static_cast<int>(TableReader::ownerCheckMs);
    EXPECT_LE(fake.tableQueries() - before, runs + 2 * (span / static_cast<int>(TableReader::clientCheckMs) + 1) + 1 +
                                                span / static_cast<int>(TableResponse::checkMs));
    EXPECT_NE(hud->getCoverWindow(), 0u);
}

// The client area follows from the window's place while the window only
// moves; a new size, or a frame changed in place, is asked again.
TEST_F(CoverScheduleTest, TheCoverKeepsToTheClientAreaOfAFramedTableThatMovesResizesAndChangesItsFrame)
{
    table = fake.addTable({200, 150}, {640, 480}, "Table One", 4242);
    fake.setFrame(table, 8); // the client area is now at 208,158
    TableRef hud = runningHud();
    const WindowHandle cover = hud->getCoverWindow();
    runFor(1100);
    ASSERT_EQ(fake.window(cover).origin, (Point{158, 108}));

    for (int i = 1; i <= 5; ++i) {
        fake.moveWindowTo(table, {208 + 7 * i, 158 + 3 * i});
        runFor(1000);
        EXPECT_EQ(fake.window(cover).origin, (Point{158 + 7 * i, 108 + 3 * i})) << "move " << i;
    }
    const int sizeBefore = fake.window(cover).client.width;
    fake.resizeWindow(table, {700, 480});
    runFor(1000);
    EXPECT_EQ(fake.window(cover).client.width, sizeBefore + 60) << "a new size is seen at the next step";

    fake.setFrame(table, 0); // the window stays where it is, its client area moves out by 8
    runFor(TableReader::clientCheckMs + 1000);
    EXPECT_EQ(fake.window(cover).origin, (Point{150 + 35, 100 + 15})) << "a frame changed in place is found too";
}

} // namespace
