/*
 * Runs an IPCServer with its real command thread on in-memory shared areas and checks when that
 * thread starts, naps, hands over and ends. onAcceptConnection starts it, text put into the client
 * area reaches the handler given to makeServer, and onDisconnect ends it. The handler runs on the
 * command thread here, so the batches are kept under a mutex and the tests wait with eventually
 * instead of one fixed sleep. Two tests install a nap of their own to count the pauses, and put
 * the former platform back once the thread has ended.
 */
#include "app/IPCServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "core/Exception.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "platform/native/FakeSharedArea.h"

namespace {

// Looks up to 5000 times with a millisecond's sleep after each, so it waits at least five seconds
// before the last look decides. The condition runs many times and may store what it found, as some
// callers do. sleep_for bypasses the installed platform, so these waits do not show among the
// recorded naps.
template <typename Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class IPCServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::resetForTesting();
        clientRegion = areas.create(IPCServerConnection::clientAreaName, IPCServerConnection::areaSize);
    }
    void TearDown() override { Settings::resetForTesting(); }

    std::unique_ptr<IPCServer> makeServer(IPCServer::BatchHandler handler) { return makeServer(std::move(handler), areas); }
    std::unique_ptr<IPCServer> makeServer(IPCServer::BatchHandler handler, SharedAreaProvider& client)
    {
        // The last argument lets the server read the fixture's count for its closing log line. It
        // captures this, so the server must be gone before the fixture is.
        auto server = std::make_unique<IPCServer>(client, std::move(handler), [this] { return executed; });
        server->setConnectionTimingForTesting({0, 3, 0});
        return server;
    }

    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return batches;
    }

    FakeSharedAreas areas;
    CapturedLog log;
    std::shared_ptr<FakeSharedAreas::Region> clientRegion;
    std::mutex mutex;
    std::vector<std::string> batches;
    int executed = 0;
};

TEST_F(IPCServerTest, OneConversationOneThreadThatRunsTheClientsBatches)
{
    auto server = makeServer([this](const std::string& text, bool& wasExecuted, bool&) {
        std::lock_guard lock(mutex);
        batches.push_back(text);
        wasExecuted = true;
        ++executed;
    });
    EXPECT_FALSE(server->connection());
    auto first = server->onAcceptConnection();
    auto second = server->onAcceptConnection();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(server->isThreadRunning());

    FakeSharedAreas::setText(*clientRegion, "A\r\nB\r\n");
    // Wait until the first text is taken; otherwise "C" would overwrite it in the area and there
    // would not be two batches.
    ASSERT_TRUE(eventually([&] { return !taken().empty(); }));
    FakeSharedAreas::setText(*clientRegion, "C");
    ASSERT_TRUE(eventually([&] { return taken().size() == 2; }));
    EXPECT_EQ(taken(), (std::vector<std::string>{"A\r\nB\r\n", "C"}));

    server->onDisconnect();
    EXPECT_FALSE(server->isThreadRunning());
    EXPECT_TRUE(server->isClosing());
    EXPECT_FALSE(server->connection()) << "the tick must see no connection once the thread ended";
    // After the close executeCommands asks to stop and reports nothing executed, though both flags
    // came in false.
    bool wasExecuted = false, stop = false;
    server->executeCommands(wasExecuted, stop);
    EXPECT_TRUE(stop);
    EXPECT_FALSE(wasExecuted);

    server.reset();
    const auto lines = log.lines();
    const std::vector<std::string> expectedOrder = {"[IPCServer] Starting thread...", "[IPCServer] Exiting thread",
                                                    "[IPCServer] Closing. 2 executed."};
    // Walks the log once and moves on only at the next expected line, so other lines may stand in
    // between but these three must come in this order.
    size_t next = 0;
    for (const auto& line : lines)
        if (next < expectedOrder.size() && line == expectedOrder[next])
            ++next;
    EXPECT_EQ(next, expectedOrder.size());
}

TEST_F(IPCServerTest, AnEscapingErrorEndsTheThreadWithALogLine)
{
    struct Case {
        const char* label;
        std::function<void()> fail;
        const char* expected;
    };
    // The thrown 7 is no std::exception, so only a catch-all can turn it into a log line; escaping
    // from the thread it would end the process.
    const Case cases[] = {
        {"standard exception", [] { throw Exception("boom"); }, "[IPCServer (Error)] boom"},
        {"anything else", [] { throw 7; }, "[IPCServer (Error)] Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto server = makeServer([&](const std::string&, bool&, bool&) { c.fail(); });
        server->onAcceptConnection();
        FakeSharedAreas::setText(*clientRegion, "x");
        ASSERT_TRUE(eventually([&] { return !server->isThreadRunning(); }));
        EXPECT_TRUE(log.contains(c.expected));
        EXPECT_FALSE(server->connection());
        // Nobody disconnected: the thread is gone, but the server does not count as closing.
        EXPECT_FALSE(server->isClosing());
    }
}

TEST_F(IPCServerTest, ThePollErrorIsLoggedAndTheThreadGoesOn)
{
    FakeSharedAreas fresh; // the client never made its area
    auto server = makeServer([](const std::string&, bool&, bool&) {}, fresh);
    server->onAcceptConnection();
    ASSERT_TRUE(eventually([&] { return log.contains("[IPCServer (Error)] Unable to connect to Hud client shared memory"); }));
    // The failed poll has left the connection open, so a line queued now still gets out.
    server->connection()->queueOutgoing("-1\tPing\tPing");
    auto region = fresh.find(IPCServerConnection::serverAreaName);
    ASSERT_TRUE(region);
    EXPECT_TRUE(eventually([&] { return FakeSharedAreas::text(*region) == "-1\tPing\tPing\r\n"; }));
    EXPECT_TRUE(server->isThreadRunning());
}

// The command thread's naps, recorded; one chosen nap writes the client's
// text, as if the client wrote while the thread slept.
struct NapWatch {
    static inline std::mutex mutex;
    static inline std::vector<int> naps;
    static inline int writeAtNap = -1;
    static inline std::shared_ptr<FakeSharedAreas::Region> region;

    static void nap(int ms)
    {
        // Counts from 1, so a writeAtNap of 3 means the third nap, and -1 matches none.
        int index;
        {
            std::lock_guard lock(mutex);
            naps.push_back(ms);
            index = static_cast<int>(naps.size());
        }
        // The sleep stands outside the lock, so the test can read the naps while the thread
        // sleeps. The text is written after it but before nap returns, so the thread finds it at
        // its next look.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::lock_guard lock(mutex);
        if (index == writeAtNap)
            FakeSharedAreas::setText(*region, "B");
    }
    static std::vector<int> taken()
    {
        std::lock_guard lock(mutex);
        return naps;
    }
};

TEST_F(IPCServerTest, WhileTheClientIsLivelyTextWrittenDuringAnIdleStepIsTakenAtTheNextLook)
{
    const Platform saved = installedPlatform();
    Platform napping = saved;
    napping.nap = &NapWatch::nap;
    installPlatform(napping);
    NapWatch::region = clientRegion;
    std::atomic<int> napsWhenTaken{-1};
    auto server = makeServer([&](const std::string& text, bool& wasExecuted, bool&) {
        napsWhenTaken = static_cast<int>(NapWatch::taken().size());
        std::lock_guard lock(mutex);
        batches.push_back(text);
        wasExecuted = true;
    });
    server->setLivelyMsForTesting(300);
    server->onAcceptConnection();

    // A quiet client: one nap per idle step, no looks in between.
    ASSERT_TRUE(eventually([&] { return NapWatch::taken().size() >= 3; }));
    for (int ms : NapWatch::taken())
        EXPECT_EQ(ms, IPCServer::kIdleBatchMs);

    // Once it sent something, text it writes in the middle of an idle step
    // is taken at the next look, without another nap.
    FakeSharedAreas::setText(*clientRegion, "A");
    ASSERT_TRUE(eventually([&] { return !taken().empty(); }));
    const size_t lively = NapWatch::taken().size();
    ASSERT_TRUE(eventually([&] { return NapWatch::taken().size() > lively + 20; }));
    {
        std::lock_guard lock(NapWatch::mutex);
        // Chosen under the lock, so no nap can be added meanwhile. With 40 naps recorded this
        // picks the 43rd, and the handler must then find exactly 43 when it gets "B".
        NapWatch::writeAtNap = static_cast<int>(NapWatch::naps.size()) + 3;
    }
    ASSERT_TRUE(eventually([&] { return taken().size() == 2; }));
    EXPECT_EQ(taken().back(), "B");
    EXPECT_EQ(napsWhenTaken.load(), NapWatch::writeAtNap) << "no nap between the write and the batch";
    std::vector<int> naps = NapWatch::taken();
    for (size_t i = lively; i < naps.size(); ++i)
        EXPECT_LE(naps[i], IPCServer::kIdleLookMs);

    // Quiet again after the lively span: whole idle steps.
    const size_t settled = naps.size();
    // Two whole idle steps in a row, both newer than the count taken above, show that the short
    // looks are over.
    ASSERT_TRUE(eventually([&] {
        naps = NapWatch::taken();
        return naps.size() > settled + 2 && naps.back() == IPCServer::kIdleBatchMs &&
               naps[naps.size() - 2] == IPCServer::kIdleBatchMs;
    }));

    server->onDisconnect();
    // Only after onDisconnect: until then the command thread may still be inside the recording
    // nap.
    installPlatform(saved);
    NapWatch::region.reset();
}

// While commands keep coming the thread takes the client's area every
// millisecond: that pause is the plain nap too, as it comes a thousand times a
// second.
TEST_F(IPCServerTest, WhileCommandsKeepComingTheBatchesAreAMillisecondNapApart)
{
    const Platform saved = installedPlatform();
    Platform napping = saved;
    napping.nap = &NapWatch::nap;
    installPlatform(napping);
    {
        // The recorder is static and may still hold the naps and the chosen nap of an earlier
        // test.
        std::lock_guard lock(NapWatch::mutex);
        NapWatch::naps.clear();
        NapWatch::writeAtNap = -1;
    }
    std::mutex napsLock;
    std::vector<size_t> napsAtBatch;
    auto server = makeServer([&](const std::string&, bool& wasExecuted, bool&) {
        std::lock_guard lock(napsLock);
        napsAtBatch.push_back(NapWatch::taken().size());
        // The first four batches each write another text, which makes five batches in all; then
        // the client falls silent.
        if (napsAtBatch.size() < 5)
            FakeSharedAreas::setText(*clientRegion, "more"); // the client writes again at once
        wasExecuted = true;
    });
    server->onAcceptConnection();
    FakeSharedAreas::setText(*clientRegion, "first");
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(napsLock);
        return napsAtBatch.size() >= 5;
    }));
    server->onDisconnect();
    installPlatform(saved);
    const std::vector<int> naps = NapWatch::taken();
    std::lock_guard lock(napsLock);
    for (size_t i = 1; i < 5; ++i) {
        // If batch i saw 7 naps, the one before it must have seen 6, and naps[6], the seventh, is
        // the pause between them and must be 1 ms.
        ASSERT_EQ(napsAtBatch[i], napsAtBatch[i - 1] + 1) << "one nap before batch " << i;
        EXPECT_EQ(naps[napsAtBatch[i] - 1], 1);
    }
}

TEST_F(IPCServerTest, DisconnectingEndsAnIdlingThreadWithoutWaitingOutItsPause)
{
    auto server = makeServer([](const std::string&, bool&, bool& stop) {
        // A performance option set together with stop does not end the thread: it leaves the
        // commands to the GUI thread and keeps the connection.
        Settings::setPerformanceOption(3);
        stop = true;
    });
    server->onAcceptConnection();
    FakeSharedAreas::setText(*clientRegion, "GSKH:PerformanceOption\t3");
    ASSERT_TRUE(eventually([&] { return server->commandsOnGuiThread(); }));
    EXPECT_TRUE(server->isThreadRunning());
    EXPECT_TRUE(server->connection());
    server->onDisconnect();
    EXPECT_FALSE(server->isThreadRunning());
    EXPECT_FALSE(server->connection());
}

} // namespace

// Stands outside the unnamed namespace, whose names stay visible to the end of the file, so the
// fixture is still found.
TEST_F(IPCServerTest, ALongBatchLetsOutgoingLinesLeaveWhileItRuns)
{
    // A batch that runs for seconds (thousands of "setText" with their pauses) must not
    // hold back the keep-alives the GUI thread queues meanwhile.
    std::shared_ptr<FakeSharedAreas::Region> serverRegion;
    std::string seenDuringBatch;
    size_t queued = 0;
    IPCServer* running = nullptr;
    auto server = makeServer([&](const std::string& text, bool& wasExecuted, bool&) {
        wasExecuted = true;
        auto connection = running->connection();
        for (int line = 0; line < 30; ++line) {
            connection->queueOutgoing("-1\tPing\tPing");
            ++queued;
            // Thirty steps of 10 ms keep the batch running for at least 300 ms; duringBatch is the
            // call that lets queued lines out meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            running->duringBatch();
            if (seenDuringBatch.empty())
                seenDuringBatch = FakeSharedAreas::text(*serverRegion);
        }
        std::lock_guard lock(mutex);
        batches.push_back(text);
    });
    // The handler needs the server, which does not exist yet when the handler is made. The pointer
    // must be set before onAcceptConnection starts the thread that uses it.
    running = server.get();
    server->onAcceptConnection();
    ASSERT_TRUE(eventually([&] { return (serverRegion = areas.find(IPCServerConnection::serverAreaName)) != nullptr; }));
    FakeSharedAreas::setText(*clientRegion, "long batch");
    ASSERT_TRUE(eventually([&] { return !taken().empty(); }));
    EXPECT_EQ(seenDuringBatch.substr(0, 14), "-1\tPing\tPing\r\n") << "nothing was written before the batch ended";

    // The client empties the area; the next write brings the rest, nothing lost.
    const size_t first = seenDuringBatch.size() / 14;
    FakeSharedAreas::setText(*serverRegion, "");
    ASSERT_TRUE(eventually([&] { return !FakeSharedAreas::text(*serverRegion).empty(); }));
    // A Ping line is 14 bytes: 2 + 1 + 4 + 1 + 4 and 2 for the line end. If the first write held 1
    // line, this one must hold the other 29 of the 30.
    const size_t rest = FakeSharedAreas::text(*serverRegion).size() / 14;
    EXPECT_EQ(first + rest, queued);
    server->onDisconnect();
}
