#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/CommandDispatcher.h"
#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"

namespace {

// The client's first lines for a table: the table, one statistic, adding and showing it.
std::string firstBatch(WindowHandle table)
{
    return "GSKH:WindowUpdater\t1\tnew\t" + std::to_string(table) + "\tStars\tsixmax\t640,0,640,480\t0\r\n" +
           "GSKH:TableItem\t5\tnew\tTableItemText\tvpip\t23\t255\t0\t8,74,Arial,90,90,false\t10,20\t\t%\t1\t0\t\r\n" +
           "GSKH:WindowUpdater\t1\taddTableItem\t5\t0\r\n" + "GSKH:WindowUpdater\t1\tshowTableItem\t5\r\n";
}

class CommandsOnGuiThread : public OverlayTest {
protected:
    void expectItemAddedAndDrawn(CommandDispatcher& dispatcher)
    {
        TableRef table = dispatcher.tableObject(1);
        ASSERT_TRUE(table);
        Array<ItemRef> items = table->hud().itemsSnapshot();
        ASSERT_EQ(items.count(), 2);
        EXPECT_EQ(items.at(1)->getId(), 5);
        table->update();
        const Image image = fake.presented(table->getCoverWindow());
        ASSERT_EQ(image.width, 740);
        // The statistic is drawn from layout (10, 20), which is cover (60, 70).
        EXPECT_EQ(image.at(60, 70) >> 24, 255u);
        EXPECT_EQ(image.at(59, 69), 0u);
    }
};

// With performance option 1 or 3 the batches run on the GUI thread, the thread
// that creates covers: adding an item must not wait for a tick that cannot come.
TEST_F(CommandsOnGuiThread, AddTableItemCreatesTheCoverAtOnce)
{
    const WindowHandle table = fake.addTable({200, 150}, {640, 480});
    CommandDispatcher dispatcher(ports());
    dispatcher.setSleeper([](int) {});
    bool executed = false, stop = false;
    const uint32_t before = fake.tickCount();
    dispatcher.executeText(firstBatch(table), executed, stop);
    EXPECT_EQ(fake.tickCount(), before) << "no waiting on the GUI thread";
    EXPECT_EQ(fake.covers().size(), 1u);
    expectItemAddedAndDrawn(dispatcher);
    tick(); // the creator queued by "new" finds its cover made
    EXPECT_EQ(fake.covers().size(), 1u);
}

// On the command thread the same batch waits for the GUI thread's tick.
TEST_F(CommandsOnGuiThread, OnTheCommandThreadTheItemWaitsForTheTick)
{
    const WindowHandle table = fake.addTable({200, 150}, {640, 480});
    fake.setSleepAdvancesTicks(false);
    CommandDispatcher dispatcher(ports());
    dispatcher.setSleeper([](int) {});
    std::atomic<bool> done{false};
    std::thread command([&] {
        bool executed = false, stop = false;
        dispatcher.executeText(firstBatch(table), executed, stop);
        done = true;
    });
    while (!done) {
        tick();
        std::this_thread::yield();
    }
    command.join();
    expectItemAddedAndDrawn(dispatcher);
}

} // namespace
