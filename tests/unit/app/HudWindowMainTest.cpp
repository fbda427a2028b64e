/*
 * Calls the HUD frame's onTimer by hand and checks what one tick does: run queued executors, pass
 * queued messages to the client connection, run command batches once they belong to the GUI
 * thread, and tell whether the frame should close. The server works on in-memory shared areas, but
 * its command thread is real and runs beside the test from onAcceptConnection to onDisconnect.
 * Settings are global, so the tests with a server reset them before and after.
 */
#include "app/HudWindowMain.h"

#include <gtest/gtest.h>

#include "app/IPCServer.h"
#include "items/ClientOutbox.h"
#include "support/CapturedLog.h"
#include "core/Exception.h"
#include "core/Settings.h"
#include "platform/native/FakeSharedArea.h"

namespace {

// Records the order in which executors ran; one may throw.
struct Recorder : GuiThreadExecutor {
    Recorder(std::vector<int>& ran, int id, bool fails = false) : ran(ran), id(id), fails(fails) {}
    void execute() override
    {
        // Noted before the throw, so a failing executor still shows in the order and counts among
        // the tick's five.
        ran.push_back(id);
        if (fails)
            throw Exception("executor failed");
    }
    std::vector<int>& ran;
    int id;
    bool fails;
};

class TickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::resetForTesting();
        areas.create(IPCServerConnection::clientAreaName, IPCServerConnection::areaSize);
        server.setConnectionTimingForTesting({0, 3, 0});
    }
    void TearDown() override
    {
        server.stopWorker();
        Settings::resetForTesting();
    }

    // The order matters: the server is built on the areas and its handler fills the batches, the
    // frame holds a pointer to the server, and destruction runs the other way round.
    FakeSharedAreas areas;
    CapturedLog log;
    std::vector<std::string> batches;
    IPCServer server{areas, [this](const std::string& text, bool& executed, bool& stop) { batches.push_back(text); },
                     [] { return 0; }};
    HudWindowMain frame{&server, nullptr};
};

TEST_F(TickTest, RunsAtMostFiveExecutorsPerTickInQueueOrderAndSurvivesFailures)
{
    std::vector<int> ran;
    for (int i = 0; i < 15; ++i)
        frame.queueExecutor(std::make_unique<Recorder>(ran, i, i == 1));
    // This tick takes 0 to 4; number 1 throws, yet 2, 3 and 4 still run and the exception stays
    // inside onTimer. Two more ticks take 5 to 9 and 10 to 14.
    EXPECT_FALSE(frame.onTimer());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(log.contains("[HudWindowMain (Error)] Exception: executor failed"));
    frame.onTimer();
    frame.onTimer();
    ASSERT_EQ(ran.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(ran[i], i);
    EXPECT_EQ(frame.queuedExecutorCount(), 0u);
}

TEST_F(TickTest, HandsTenMessagesPerTickThenOneKeepAlive)
{
    // A line for id -1 never enters the outbox, though the tick sends its own Ping under that id.
    frame.sendMessage(-1, "TableItem", "notes");
    EXPECT_TRUE(frame.outboxForTesting().empty());

    // Queued before the client connected: dropped by the tick that takes them.
    frame.sendMessage(1, "TableItem", "early");
    frame.onTimer();
    EXPECT_TRUE(frame.outboxForTesting().empty());

    auto connection = server.onAcceptConnection();
    for (int i = 0; i < 12; ++i)
        frame.sendMessage(i, "TableItem", "setPosition\t" + std::to_string(i) + ",0");
    // Of the twelve lines the first tick passes on 0 to 9 and the second 10 and 11, each group
    // followed by one Ping.
    frame.onTimer();
    std::string expected;
    for (int i = 0; i < 10; ++i)
        expected += std::to_string(i) + "\tTableItem\tsetPosition\t" + std::to_string(i) + ",0\r\n";
    expected += "-1\tPing\tPing\r\n";
    frame.onTimer();
    expected += "10\tTableItem\tsetPosition\t10,0\r\n11\tTableItem\tsetPosition\t11,0\r\n-1\tPing\tPing\r\n";
    const std::string pending = connection->pendingForTesting();
    // The command thread may already have written some of it; what it wrote left pending in order.
    auto region = areas.find(IPCServerConnection::serverAreaName);
    const std::string written = region ? FakeSharedAreas::text(*region) : "";
    EXPECT_EQ(written + pending, expected);
}

TEST_F(TickTest, ClosesOnlyAfterTheClientLeft)
{
    // A true result from onTimer means close. While no client has come yet it must stay false, or
    // the frame would end before it was ever used.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frame.onTimer()) << "no client yet";

    server.onAcceptConnection();
    EXPECT_FALSE(frame.onTimer()) << "the command thread runs";
    EXPECT_FALSE(frame.onTimer());
    // Once onDisconnect returns the thread is no longer running, so the next tick can be checked
    // without waiting.
    server.onDisconnect();
    EXPECT_FALSE(server.isThreadRunning());
    EXPECT_TRUE(frame.onTimer());
    EXPECT_TRUE(log.contains("[IPCServer] Exiting thread"));
}

// The frame cannot rely on having seen a connection in an earlier tick: here the client came and
// left before the first one, which must already ask to close.
TEST_F(TickTest, ClosesWhenTheConversationEndedBeforeAnyTickSawIt)
{
    server.onAcceptConnection();
    server.onDisconnect();
    EXPECT_TRUE(frame.onTimer());
}

TEST_F(TickTest, ANestedTickReturnsAtOnce)
{
    struct Nested : GuiThreadExecutor {
        HudWindowMain& frame;
        std::vector<int>& ran;
        Nested(HudWindowMain& frame, std::vector<int>& ran) : frame(frame), ran(ran) {}
        void execute() override
        {
            ran.push_back(-1);
            frame.onTimer(); // what a yield inside the tick can cause
        }
    };
    std::vector<int> ran;
    frame.queueExecutor(std::make_unique<Nested>(frame, ran));
    for (int i = 0; i < 6; ++i)
        frame.queueExecutor(std::make_unique<Recorder>(ran, i));
    frame.onTimer();
    // Five entries in all, -1 and 0 to 3. A nested tick that worked on the queue would have run
    // further executors inside the first one, and the list would be longer.
    EXPECT_EQ(ran, (std::vector<int>{-1, 0, 1, 2, 3}));
}

TEST(TickGuiThreadTest, AfterTheHandOverTheTickRunsTheBatchesUntilTheClientLeaves)
{
    Settings::resetForTesting();
    FakeSharedAreas areas;
    auto clientRegion = areas.create(IPCServerConnection::clientAreaName, IPCServerConnection::areaSize);
    CapturedLog log;
    std::vector<std::string> onGui;
    IPCServer server(
        areas, [&](const std::string& text, bool& executed, bool& stop) {
            executed = true;
            if (text.find("PerformanceOption\t1") != std::string::npos) {
                Settings::setPerformanceOption(1);
                // Setting stop together with the performance option hands the later batches over
                // to the tick.
                stop = true;
            } else if (text.find("PerformanceOption\t0") != std::string::npos) {
                Settings::setPerformanceOption(0);
            }
            onGui.push_back(text);
        },
        [] { return 0; });
    server.setConnectionTimingForTesting({0, 3, 0});
    HudWindowMain frame(&server, nullptr);
    server.onAcceptConnection();
    FakeSharedAreas::setText(*clientRegion, "GSKH:PerformanceOption\t1");
    for (int i = 0; i < 2000 && !server.commandsOnGuiThread(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server.commandsOnGuiThread());
    EXPECT_TRUE(server.isThreadRunning()) << "the command thread idles instead of ending";
    // Drops the batch that asked for the hand-over, which still ran on the command thread.
    onGui.clear();

    // Commands keep running from the tick, even after a switch back to 0 and a repeated 1.
    for (const char* text : {"GSKH:Base\t1", "GSKH:PerformanceOption\t0", "GSKH:PerformanceOption\t1", "GSKH:Base\t2"}) {
        FakeSharedAreas::setText(*clientRegion, text);
        EXPECT_FALSE(frame.onTimer()) << text;
    }
    EXPECT_EQ(onGui, (std::vector<std::string>{"GSKH:Base\t1", "GSKH:PerformanceOption\t0",
                                               "GSKH:PerformanceOption\t1", "GSKH:Base\t2"}));

    server.onDisconnect();
    EXPECT_FALSE(server.isThreadRunning());
    EXPECT_TRUE(frame.onTimer());
    Settings::resetForTesting();
}

// The frame as the two ports the program hands down: a line reaches the
// outbox, and a one-line task runs at the next tick beside the executors,
// failing on its own.
TEST(MainFrameAsPorts, LinesAndOneLineTasksReachTheFrameThroughItsPorts)
{
    CapturedLog log;
    std::vector<int> ran;
    HudWindowMain frame(nullptr, nullptr);
    ClientOutbox& outbox = frame;
    GuiWorkQueue& gui = frame;
    outbox.sendMessage(3, "TableItem", "notes");
    outbox.sendMessage(-1, "TableItem", "setPosition\t1,2");
    gui.queueTask([&ran] { ran.push_back(1); });
    // Sits between two working entries to show that its failure keeps neither 1 nor 2 from
    // running.
    gui.queueTask([] { throw Exception("task failed"); });
    gui.queueNew<Recorder>(ran, 2);
    EXPECT_EQ(frame.outboxForTesting(), (std::vector<std::string>{"3\tTableItem\tnotes"}));
    EXPECT_TRUE(ran.empty()) << "nothing runs before the tick";
    frame.onTimer();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.contains("[HudWindowMain (Error)] Exception: task failed"));
}

} // namespace
