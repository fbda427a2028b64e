#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/DispatcherFixture.h"
#include "app/IPCServer.h"
#include "platform/native/FakeSharedArea.h"

namespace {

using Lines = std::vector<std::string>;

int countOf(const Lines& lines, const std::string& line) { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

} // namespace

using ClientLeavesMidBatch = DispatcherFixture;

// The client writes a table and 200 items and leaves at once. No tick runs
// while the GUI thread waits for the command thread, so no cover can come:
// every "addTableItem" would wait out its time for one. Instead the item that
// is waiting gives up at once and the rest of the batch is dropped.
TEST_F(ClientLeavesMidBatch, TheWaitingItemGivesUpAndTheRestIsDropped)
{
    const WindowHandle table = windows_.addTable({100, 100}, {640, 480});
    windows_.setSleepAdvancesTicks(false);
    FakeSharedAreas areas;
    auto clientRegion = areas.create(IPCServerConnection::clientAreaName, IPCServerConnection::areaSize);
    std::string batch = "GSKH:WindowUpdater\t1\tnew\t" + std::to_string(table) + "\tStars\tsixmax\t640,0,640,480\t0\r\n" +
                        "GSKH:TableItem\t5\tnew\tTableItemGroupNL\r\n";
    for (int i = 0; i < 200; ++i)
        batch += "GSKH:WindowUpdater\t1\taddTableItem\t5\t0\r\n";
    FakeSharedAreas::setText(*clientRegion, batch);

    IPCServer server(areas, [this](const std::string& text, bool& executed,
                            bool& stop) { dispatcher_->executeText(text, executed, stop); },
                     [this] { return static_cast<int>(dispatcher_->executedCount()); });
    server.setConnectionTimingForTesting({0, 3, 0});
    server.onAcceptConnection();
    // The first "addTableItem" is waiting for its cover.
    while (windows_.sleepCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Without the give-up the fake clock would stand still and the wait never
    // end; moving it on after a while lets such a run finish (and fail below).
    std::atomic<bool> stopped{false};
    std::thread clock([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!stopped) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
                windows_.advanceTicks(20000);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    server.onDisconnect();
    stopped = true;
    clock.join();

    EXPECT_FALSE(server.isThreadRunning());
    EXPECT_LE(dispatcher_->executedCount(), 4) << "the table, the item and at most the waiting line and one more";
    const Lines lines = newLogLines();
    EXPECT_EQ(countOf(lines, "[WindowUpdaterServer] Table item for table 1 dropped (item 5): the client left"), 1);
    EXPECT_EQ(countOf(lines, "[IPCServer] The client left: the rest of the batch is dropped."), 1);
}
