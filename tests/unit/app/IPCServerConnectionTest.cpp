/*
 * Plays the client by hand against an IPCServerConnection on in-memory shared areas. One
 * pollCommands serves both directions: it takes the text the client left in its area and, if the
 * server area has been emptied, writes queued lines there. Until then the lines wait in a pending
 * text, each with its "\r\n", and they leave it once they are written or dropped as too long. The
 * fixture makes the client area first, because the first poll fails without it.
 */
#include "app/IPCServerConnection.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "core/Exception.h"
#include "core/Format.h"
#include "platform/native/FakeSharedArea.h"

namespace {

constexpr uint32_t areaSize = IPCServerConnection::areaSize;

// The client's side, as the real client behaves: it makes its area before the
// conversation and reads and empties the server area.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clientRegion = areas.create(IPCServerConnection::clientAreaName, areaSize);
        connection.setTiming({0, 3, 0});
    }

    std::shared_ptr<FakeSharedAreas::Region> serverRegion() { return areas.find(IPCServerConnection::serverAreaName); }

    // Reads and empties the server area, as the client does.
    std::string clientTakes()
    {
        // A poll must have opened the server area before, or there is no region to lock.
        auto region = serverRegion();
        std::lock_guard lock(region->mutex);
        std::string text(region->bytes.begin(), region->bytes.end());
        // Text that fills the whole area has no zero byte, and then every byte counts.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        std::fill(region->bytes.begin(), region->bytes.end(), 0);
        return text;
    }

    static std::string line(size_t length, char fill)
    {
        // length counts the "\r\n"
        return std::string(length - 2, fill) + "\r\n";
    }

    FakeSharedAreas areas;
    CapturedLog log;
    std::shared_ptr<FakeSharedAreas::Region> clientRegion;
    // Declared last, so that it is destroyed before the areas it was built on.
    IPCServerConnection connection{areas};
};

TEST_F(ChannelTest, CommandTextIsTakenAndTheClientAreaZeroFilled)
{
    FakeSharedAreas::setText(*clientRegion, "A\r\nB");
    EXPECT_EQ(connection.pollCommands(), "A\r\nB");
    EXPECT_TRUE(std::all_of(clientRegion->bytes.begin(), clientRegion->bytes.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(connection.pollCommands(), "");

    // A full area without a terminating zero is read whole.
    FakeSharedAreas::setText(*clientRegion, std::string(areaSize, 'c'));
    EXPECT_EQ(connection.pollCommands().size(), areaSize);
    EXPECT_TRUE(log.contains("[SharedMemory] Connected to: GlimmerstackHudServer"));
    EXPECT_TRUE(log.contains("[SharedMemory] Connected to: GlimmerstackHudClient"));
}

TEST_F(ChannelTest, QuietPollsTakeNoLockAndTouchOnlyTheTextBytes)
{
    // The first poll opens both areas, so the lock counts are read only after it.
    connection.pollCommands();
    auto server = serverRegion();
    const int clientLocks = clientRegion->locks;
    const int serverLocks = server->locks;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(connection.pollCommands(), "");
    EXPECT_EQ(clientRegion->locks, clientLocks) << "an empty client area must cost no mutex wait";
    EXPECT_EQ(server->locks, serverLocks) << "nothing pending: the server area is not touched";

    // Text arrives: it is taken under the mutex and only its bytes are cleared.
    FakeSharedAreas::setText(*clientRegion, "A\r\nB");
    clientRegion->bytes[areaSize - 1] = 'z'; // a byte the client left far behind its text
    EXPECT_EQ(connection.pollCommands(), "A\r\nB");
    EXPECT_EQ(clientRegion->locks, clientLocks + 1);
    // Four bytes were taken and cleared while the z at the far end survives: clearing goes by the
    // length of the text, not of the area.
    EXPECT_EQ(FakeSharedAreas::text(*clientRegion), "");
    EXPECT_EQ(clientRegion->bytes[areaSize - 1], 'z');
}

TEST_F(ChannelTest, AShortWriteAfterALongOneLeavesNoTailEvenWhenTheClientClearsOnlyTheHead)
{
    connection.queueOutgoing(std::string(5000, 'L'));
    connection.pollCommands();
    auto region = serverRegion();
    // A client may empty the area by zeroing its first word alone.
    std::fill(region->bytes.begin(), region->bytes.begin() + 4, 0);
    // Seven bytes with the line end. The client cleared only 4 of the old 5002, so the connection
    // itself must clear the rest, or an L would still follow the new line.
    connection.queueOutgoing("short");
    connection.pollCommands();
    EXPECT_EQ(FakeSharedAreas::text(*region), "short\r\n");
    EXPECT_TRUE(std::all_of(region->bytes.begin() + 7, region->bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ChannelTest, OutgoingLinesWaitForAnEmptiedAreaAndKeepTheirOrder)
{
    connection.queueOutgoing("1\tTableItem\tnotes");
    connection.pollCommands();
    EXPECT_EQ(FakeSharedAreas::text(*serverRegion()), "1\tTableItem\tnotes\r\n");

    // The client has not read yet: lines accumulate behind the unread write.
    for (int i = 0; i < 3; ++i) {
        // Each poll finds the area still full and leaves the line pending; writing now would
        // destroy text the client has not read.
        connection.queueOutgoing("-1\tPing\tPing");
        connection.pollCommands();
    }
    EXPECT_EQ(FakeSharedAreas::text(*serverRegion()), "1\tTableItem\tnotes\r\n");
    EXPECT_EQ(clientTakes(), "1\tTableItem\tnotes\r\n");

    connection.queueOutgoing("2\tWindowUpdater\tsetMenuItemPos\t3,4");
    connection.pollCommands();
    // All four waiting lines leave in one write, in the order they were queued.
    EXPECT_EQ(clientTakes(), "-1\tPing\tPing\r\n-1\tPing\tPing\r\n-1\tPing\tPing\r\n2\tWindowUpdater\tsetMenuItemPos\t3,4\r\n");
    connection.pollCommands();
    EXPECT_EQ(clientTakes(), "");
}

TEST_F(ChannelTest, LongPendingTextGoesOutWholeAcrossWritesCutAtLineEnds)
{
    struct Case {
        const char* label;
        std::vector<size_t> lineLengths;
        std::vector<size_t> writeLengths;
    };
    // In the third case 100000 + 100000 + 62143 is 262143, one past the limit, so the cut falls
    // back to 200000 and the other 62143 + 3 = 62146 bytes follow. In the fourth, ten lines of
    // 26000 make 260000 and an eleventh would make 286000, so 30 lines take three writes.
    const Case cases[] = {
        {"exactly one area fills it without a terminating zero", {areaSize / 2, areaSize / 2}, {areaSize}},
        {"cut at the last line end within 262142 bytes", {100000, 100000, 62142, 10}, {262142, 10}},
        {"a line end one byte past the limit moves the cut back", {100000, 100000, 62143, 3}, {200000, 62146}},
        {"three areas' worth", std::vector<size_t>(30, 26000), {260000, 260000, 260000}},
        {"a first line of 262143 bytes goes out alone", {262143, 10}, {262143, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string all;
        char fill = 'a';
        for (size_t length : c.lineLengths) {
            // Neighbouring lines get different letters, so swapped or mixed lines show in the
            // final comparison.
            std::string text = line(length, fill++);
            // queueOutgoing adds the line end itself, so those two bytes are cut off first.
            connection.queueOutgoing(text.substr(0, text.size() - 2));
            all += text;
        }
        std::string received;
        for (size_t expected : c.writeLengths) {
            connection.pollCommands();
            const std::string written = clientTakes();
            EXPECT_EQ(written.size(), expected);
            EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
            received += written;
        }
        connection.pollCommands();
        EXPECT_EQ(clientTakes(), "");
        EXPECT_EQ(received, all);
    }
}

TEST_F(ChannelTest, AnUnsendableLineIsDroppedAndTheLinesAfterItStillGo)
{
    connection.queueOutgoing("before");
    connection.queueOutgoing(std::string(areaSize, 'x')); // with its "\r\n" two bytes too long
    connection.queueOutgoing("after");
    // The first write ends before the long line; by the second poll that line is gone and no
    // longer blocks the one behind it.
    connection.pollCommands();
    EXPECT_EQ(clientTakes(), "before\r\n");
    connection.pollCommands();
    EXPECT_EQ(clientTakes(), "after\r\n");
    EXPECT_TRUE(log.contains(formatText(
        "[IPCServer (Error)] Outgoing line of %d bytes does not fit into the server area; dropped", areaSize + 2)));
    EXPECT_EQ(connection.pendingForTesting(), "");
}

TEST_F(ChannelTest, AWriteThatCannotLockKeepsItsTextForTheNextPoll)
{
    // Opens both areas first, so that the failing lock set below meets the write.
    connection.pollCommands();
    auto region = serverRegion();
    connection.queueOutgoing("keep me");
    // The emptiness check looks without the mutex; the write is the poll's only lock on the area.
    region->failNextLocks = 1;
    connection.pollCommands();
    EXPECT_EQ(FakeSharedAreas::text(*region), "");
    EXPECT_TRUE(log.contains("[SharedMemory] Unable to lock mutex for writing"));
    EXPECT_EQ(connection.pendingForTesting(), "keep me\r\n");

    connection.queueOutgoing("and me");
    connection.pollCommands();
    // The kept text still stands ahead of the newer line, and both go out in one write.
    EXPECT_EQ(clientTakes(), "keep me\r\nand me\r\n");
    EXPECT_EQ(connection.pendingForTesting(), "");
}

TEST_F(ChannelTest, AMissingClientAreaFailsThePollButKeepAlivesStillFlow)
{
    FakeSharedAreas fresh; // no client area this time
    IPCServerConnection lonely{fresh};
    // The second timing value shows as the number of tries: 4 here, and four log lines below.
    lonely.setTiming({0, 4, 0});
    lonely.queueOutgoing("-1\tPing\tPing");
    try {
        lonely.pollCommands();
        FAIL() << "expected an exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), "Unable to connect to Hud client shared memory");
    }
    EXPECT_EQ(log.count("[SharedMemory] Exception: Unable to create shared memory file (GLE:2)"), 4);

    // The server area stays open; the client area is not tried again.
    EXPECT_EQ(lonely.pollCommands(), "");
    // The line queued before the failed poll was not lost with the exception; the second poll
    // wrote it.
    auto region = fresh.find(IPCServerConnection::serverAreaName);
    ASSERT_TRUE(region);
    EXPECT_EQ(FakeSharedAreas::text(*region), "-1\tPing\tPing\r\n");
    EXPECT_EQ(log.count("[SharedMemory] Exception: Unable to create shared memory file (GLE:2)"), 4);
}

TEST_F(ChannelTest, LinesQueuedDuringWritesAreNeitherLostNorReordered)
{
    constexpr int total = 20000;
    std::atomic<bool> queued{false};
    std::thread gui([&] {
        for (int i = 0; i < total; ++i)
            connection.queueOutgoing(formatText("%d\tTableItem\tsetPosition\t%d,%d", i, i, i));
        queued = true;
    });
    std::string received;
    for (int rounds = 0; rounds < 100000; ++rounds) {
        connection.pollCommands();
        received += clientTakes();
        // The flag is read before the pending text: once it is true no line can be added, so an
        // empty text is final. The other way round, the last lines could slip in between the two
        // looks.
        if (queued && connection.pendingForTesting().empty())
            break;
    }
    gui.join();
    connection.pollCommands();
    received += clientTakes();

    std::string expected;
    for (int i = 0; i < total; ++i)
        expected += formatText("%d\tTableItem\tsetPosition\t%d,%d\r\n", i, i, i);
    EXPECT_EQ(received, expected);
}

} // namespace
