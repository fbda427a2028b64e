#include <gtest/gtest.h>

#include <thread>

#include "core/Format.h"
#include "core/Settings.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverClock.h"
#include "overlay/CoverSchedule.h"
#include "overlay/OverlayFixture.h"
#include "overlay/OverlayState.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/ImageDecoder.h"
#include "platform/WindowObjects.h"
#include "platform/native/FakeProcessControl.h"
#include "resources/BitmapManager.h"

namespace {

const Colour kRed = Colour::fromRgb(255, 0, 0);

class HudCommandsTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        table = fake.addTable({200, 150}, {640, 480}, "Table One");
    }

    TableRef newHud(const std::string& clientName = "Stars", int id = 7)
    {
        return TableRef(new WindowUpdaterServer(ports(), id, table, clientName, "layout", {640, 0, 640, 480}, 0));
    }

    TableRef runningHud()
    {
        TableRef hud = newHud();
        tick();
        hud->update();
        return hud;
    }

    static std::vector<int> ids(const TableRef& hud)
    {
        std::vector<int> result;
        for (const ItemRef& item : hud->hud().itemsSnapshot())
            result.push_back(item->getId());
        return result;
    }

    WindowHandle table = 0;
};

TEST_F(HudCommandsTest, ShowAndHideReachItemsAndRequestARedraw)
{
    TableRef hud = runningHud();
    ItemRef member = solidItem(1, {4, 4}, kRed, {10, 10}, false);
    ItemRef stranger = solidItem(2, {4, 4}, kRed, {10, 10}, false);
    hud->addTableItem(member, 0);
    hud->update();

    hud->showTableItem(member);
    EXPECT_TRUE(member->isVisible());
    EXPECT_TRUE(hud->hud().needsRedraw());
    hud->update();
    hud->hideTableItem(member);
    EXPECT_FALSE(member->isVisible());

    // An item the HUD does not hold changes nothing, but the redraw is still requested.
    hud->update();
    hud->showTableItem(stranger);
    EXPECT_FALSE(stranger->isVisible());
    EXPECT_TRUE(hud->hud().needsRedraw());

    hud->hideTableItem(ItemRef());
    hud->showTableItem(ItemRef());
    EXPECT_EQ(logLines("[WindowUpdaterServer] Trying to hide a null table item").size(), 1u);
    EXPECT_EQ(logLines("[WindowUpdaterServer] Trying to show a null table item").size(), 1u);
}

TEST_F(HudCommandsTest, AnItemInAGroupIsShownAndHiddenWithItsGroup)
{
    TableRef hud = runningHud();
    ItemRef child = solidItem(1, {4, 4}, kRed, {0, 0});
    Array<ItemRef> children;
    children.add(child);
    ItemRef group(new TableItemServerGroup(2, "seat", 0, 0, false, Colour{0}, children));
    group->setVisible(true);
    hud->addTableItem(group, 0);

    hud->hideTableItem(child);
    EXPECT_FALSE(group->isVisible());
    EXPECT_TRUE(child->isVisible()) << "the group, not the child, changes";
    hud->showTableItem(child);
    EXPECT_TRUE(group->isVisible());
}

TEST_F(HudCommandsTest, HandReachesTheMenuIconOnceItExists)
{
    TableRef hud = newHud();
    hud->hand("101", "AsKd2c", "", "");
    hud->hand("102", "", "tag", "");
    tick(); // the cover is made, then both retries run
    auto icon = hud->hud().itemsSnapshot().at(0).dynamicCast<TableItemServerMenu>();
    ASSERT_TRUE(icon);
    Array<std::string> hands = icon->getReviewHands();
    ASSERT_EQ(hands.count(), 2);
    EXPECT_EQ(hands.at(0).rfind("#101 ", 0), 0u);
    EXPECT_EQ(hands.at(1).rfind("#102 [tag] ", 0), 0u);
    hud->hand("103", "", "", "");
    EXPECT_EQ(icon->getReviewHands().count(), 3);
    EXPECT_EQ(frame->queuedExecutorCount(), 0u);
}

TEST_F(HudCommandsTest, RemovalKeepsTheMenuIcon)
{
    TableRef hud = runningHud();
    ItemRef a = solidItem(1, {4, 4}, kRed, {0, 0});
    ItemRef b = solidItem(2, {4, 4}, kRed, {0, 0});
    hud->addTableItem(a, 0);
    hud->addTableItem(b, 0);
    hud->addTableItem(a, 0); // the same item twice is kept twice
    EXPECT_EQ(ids(hud), (std::vector<int>{-1, 1, 2, 1}));

    hud->removeTableItem(a); // the first occurrence goes
    EXPECT_EQ(ids(hud), (std::vector<int>{-1, 2, 1}));
    hud->removeTableItem(solidItem(9, {1, 1}, kRed, {0, 0}));
    hud->removeTableItem(ItemRef());
    EXPECT_EQ(ids(hud), (std::vector<int>{-1, 2, 1}));

    hud->addTableItem(b, 0);
    hud->removeAllTableItems();
    EXPECT_EQ(ids(hud), (std::vector<int>{-1}));
}

TEST_F(HudCommandsTest, MenuIconPlacement)
{
    TableRef hud = runningHud();
    ItemRef icon = hud->hud().itemsSnapshot().at(0);
    const Point start = icon->getPosition();

    hud->setMenuItemPos(0, 120);
    EXPECT_EQ(icon->getPosition(), start);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(hud->hud().needsRedraw());

    hud->setMenuItemPos(30, 40);
    EXPECT_EQ(icon->getPosition(), (Point{30, 40}));

    // With three or more items an icon at (0, 0) goes back to the centre and is shown.
    icon->setPosition(0, 0);
    icon->setVisible(false);
    hud->addTableItem(solidItem(1, {4, 4}, kRed, {0, 0}), 0);
    hud->update();
    EXPECT_FALSE(icon->isVisible()) << "two items: the step leaves the icon alone";
    hud->addTableItem(solidItem(2, {4, 4}, kRed, {0, 0}), 0);
    hud->update();
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->getPosition(), (Point{640 / 2 - icon->getSize().width / 2, 1}));
}

// The client places the icon right after "new", before the GUI thread made the
// cover and with it the icon: the place is kept and taken when the icon comes.
TEST_F(HudCommandsTest, AMenuIconPlaceAskedBeforeTheCoverIsTakenWithTheIcon)
{
    TableRef hud = newHud();
    hud->setMenuItemPos(300, 10);
    ASSERT_EQ(hud->hud().itemsSnapshot().count(), 0);
    tick(); // the cover, and with it the icon
    hud->update();
    const ItemRef icon = hud->hud().itemsSnapshot().at(0);
    EXPECT_EQ(icon->getPosition(), (Point{300, 10}));
    EXPECT_TRUE(icon->isVisible());

    // A place asked where no cover will come is dropped with a line.
    fake.failCall("CreateWindow", 8);
    TableRef failed = newHud("Stars", 10);
    tick();
    failed->setMenuItemPos(300, 10);
    EXPECT_EQ(logLines("Menu icon place for table 10 dropped (item -1): its cover could not be created").size(), 1u);
}

TEST_F(HudCommandsTest, StopAndDeleteShutTheCoverDown)
{
    {
        // stop, then delete before the next tick: the destructor stops again and shuts the cover down.
        TableRef hud = runningHud();
        const WindowHandle cover = hud->getCoverWindow();
        hud->stop();
        hud = TableRef();
        EXPECT_FALSE(fake.window(cover).exists);
        EXPECT_EQ(logLines("[WindowUpdaterServer] Stopping Hud for object 0x").size(), 2u);
    }
    {
        // When the step came first the destructor has nothing left to do.
        TableRef hud = runningHud();
        hud->stop();
        hud->update();
        EXPECT_EQ(hud->getCoverWindow(), 0u);
        hud = TableRef();
        EXPECT_EQ(logLines("[WindowUpdaterServer] Stopping Hud for object 0x").size(), 3u);
    }
    {
        // A stop before the cover exists takes effect at the first step after it is made.
        TableRef hud = newHud();
        hud->stop();
        tick();
        const WindowHandle cover = hud->getCoverWindow();
        ASSERT_NE(cover, 0u);
        hud->update();
        EXPECT_FALSE(fake.window(cover).exists);
    }
    EXPECT_FALSE(fake.layeredLoaded()) << "the last HUD frees the layered-window entry point";
    EXPECT_EQ(layeredUpdateUsers(), 0);
}

TEST_F(HudCommandsTest, WorkQueuedForADeletedHudDoesNothing)
{
    TableRef first = newHud("Stars", 1);
    TableRef second = newHud("Stars", 2);
    EXPECT_EQ(layeredUpdateUsers(), 2);
    second->hand("1", "board", "", "");
    first = TableRef(); // deleted before its cover creator ran
    EXPECT_TRUE(fake.layeredLoaded());
    tick();
    EXPECT_EQ(fake.covers().size(), 1u) << "only the live HUD gets a cover";
    EXPECT_NE(second->getCoverWindow(), 0u);

    const uint32_t key = second->hud().key();
    second->hand("2", "board", "", ""); // the menu icon exists now: no retry is queued
    EXPECT_EQ(frame->queuedExecutorCount(), 0u);
    second = TableRef();
    EXPECT_FALSE(fake.layeredLoaded());
    coverTimerMessage(key); // a timer message that was already on its way
    coverTimerMessage(0);
}

TEST_F(HudCommandsTest, HandIsRetriedEachTickUntilTheMenuIconExists)
{
    Settings::setCoverOverlap(0);
    fake.failCall("CreateWindow", 8);
    TableRef hud = newHud();
    hud->hand("1", "board", "", "");
    EXPECT_EQ(frame->queuedExecutorCount(), 2u); // the cover creator, then the retry
    tick(); // creation fails; the retry sees a HUD that can never get a cover and stops
    EXPECT_EQ(frame->queuedExecutorCount(), 0u);
    EXPECT_EQ(logLines("Hand for table 7 dropped").size(), 1u);
    hud->hand("2", "board", "", "");
    EXPECT_EQ(frame->queuedExecutorCount(), 0u);
    EXPECT_EQ(logLines("Hand for table 7 dropped").size(), 1u) << "said once";
}

TEST_F(HudCommandsTest, AddTableItemWaitsForTheCoverOnlyWhileOneCanCome)
{
    // From the command thread: the item is added once the GUI tick has made the cover.
    {
        TableRef hud = newHud();
        ItemRef item = solidItem(1, {4, 4}, kRed, {0, 0});
        std::atomic<bool> done{false};
        std::thread command([&] {
            hud->addTableItem(item, 30);
            done = true;
        });
        fake.setSleepAdvancesTicks(false); // the wait must not run out while this thread is slow
        while (fake.sleepCount() < 5 && !done)
            std::this_thread::yield(); // let it wait a few rounds
        EXPECT_FALSE(done);
        tick();
        command.join();
        fake.setSleepAdvancesTicks(true);
        EXPECT_EQ(ids(hud), (std::vector<int>{-1, 1}));
        EXPECT_EQ(item->getTransparency(), 30);
    }
    // On the GUI thread (performance options 1 and 3) the cover is made at once, no wait.
    {
        TableRef hud = newHud("Stars", 8);
        const uint32_t before = fake.tickCount();
        hud->addTableItem(solidItem(2, {4, 4}, kRed, {0, 0}), 0);
        EXPECT_EQ(ids(hud), (std::vector<int>{-1, 2}));
        EXPECT_EQ(fake.tickCount(), before);
        tick(); // the queued creator finds the cover made and does nothing
        EXPECT_EQ(fake.covers().size(), 2u);
    }
    // Without any GUI tick it gives up after 10 s, silently.
    {
        TableRef hud = newHud("Stars", 9);
        const uint32_t before = fake.tickCount();
        std::thread command([&] { hud->addTableItem(solidItem(3, {4, 4}, kRed, {0, 0}), 0); });
        command.join();
        EXPECT_GE(fake.tickCount() - before, 10000u);
        EXPECT_TRUE(ids(hud).empty());
        frame->onTimer();
    }
    // Once creation failed, or the cover was shut down, it gives up at once with one line.
    fake.failCall("CreateWindow", 8);
    TableRef failed = newHud("Stars", 10);
    tick();
    fake.clearFailures();
    TableRef shut = runningHud();
    shut->stop();
    shut->update();
    const uint32_t before = fake.tickCount();
    std::thread command([&] {
        failed->addTableItem(solidItem(4, {4, 4}, kRed, {0, 0}), 0);
        shut->addTableItem(solidItem(5, {4, 4}, kRed, {0, 0}), 0);
    });
    command.join();
    EXPECT_EQ(fake.tickCount(), before);
    EXPECT_EQ(logLines("Table item for table 10 dropped (item 4): its cover could not be created").size(), 1u);
    EXPECT_EQ(logLines("Table item for table 7 dropped (item 5): its cover was shut down").size(), 1u);
}

TEST_F(HudCommandsTest, CoverCreationFollowsTheSettings)
{
    FakeProcessControl control;
    processes = &control;
    control.processAffinity[4242] = 0xF;
    Settings::setCoverOverlap(20);
    Settings::setAdjustWindowPos(false);
    TableRef first = newHud();
    tick();
    first->update();
    EXPECT_EQ(fake.window(first->getCoverWindow()).origin, (Point{180, 130}));
    EXPECT_EQ(first->hud().getCoverSize(), (Size{680, 520}));
    EXPECT_EQ(logLines("Cover object created for table 'Table One'. (20)").size(), 1u);

    Settings::setBestPerformance(true);
    TableRef second = newHud("Full Tilt Poker", 8);
    tick();
    EXPECT_EQ(covers.clock().periodOf(first->hud().key()), 1000u) << "covers made earlier keep their period";
    EXPECT_EQ(covers.clock().periodOf(second->hud().key()), 2500u);
    EXPECT_EQ(control.processAffinity[4242], 1u);
    EXPECT_EQ(control.ownAffinity, 1u);
    const auto calls = fake.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "registerClasses"), 1)
        << "classes are registered once per process";
}

TEST_F(HudCommandsTest, CreationFailuresAreLogged)
{
    fake.failCall("RegisterPopup", 1410);
    fake.failCall("LoadLibrary", 126);
    fake.closeWindow(table); // the owner is gone: the cover cannot be made
    TableRef hud = newHud();
    tick();
    TableRef again = newHud("Stars", 8);
    tick();
    EXPECT_EQ(logLines("[WindowUpdaterServer (Error)] Unable to register window popup class").size(), 1u);
    EXPECT_EQ(logLines(formatText("[WindowCoverCreator (Error)] Unable to create table cover window (GetLastError: "
                                  "1400, Parent HWND: %08x)",
                                  static_cast<unsigned>(table)))
                  .size(),
              2u);
    EXPECT_EQ(hud->getCoverWindow(), 0u);

    // Each new HUD tries the entry point again while it is missing.
    EXPECT_EQ(logLines("Unable to find UpdateLayeredWindow in user32 (GetLastError: 126)").size(), 2u);
}

TEST_F(HudCommandsTest, ACoverThatCannotBeSetUpIsTakenDownAgain)
{
    // Without an image decoder the menu icon cannot be made.
    setImageDecoder(nullptr);
    BitmapManager::instance().clear();
    TableRef hud = newHud();
    tick();
    installNativePlatformForTesting({.overlay = &fake, .pointer = &pointer});
    ASSERT_EQ(fake.covers().size(), 1u);
    EXPECT_FALSE(fake.window(fake.covers()[0]).exists);
    EXPECT_EQ(hud->getCoverWindow(), 0u);
    EXPECT_EQ(logLines("[WindowCoverCreator (Error)] Unable to set up table cover window: ").size(), 1u);
    EXPECT_FALSE(hud->hud().canStillGetCover());
}

TEST_F(HudCommandsTest, WindowProcedureErrorsAreLoggedAndReported)
{
    reportWindowProcedureError("WUSC (Error)", "bad index", 0x1234, 0x113, 1, 0);
    reportWindowProcedureError("WUSC (Error)", "", 0x1234, 0x200, 0, 0x00100020);
    EXPECT_EQ(logLines("[WUSC (Error)] Exception: bad index (0x00001234, 0x00000113, 0x00000001, 0x00000000)").size(),
              1u);
    EXPECT_EQ(logLines("[WUSC (Error)] Exception: Unknown (0x00001234, 0x00000200, 0x00000000, 0x00100020)").size(),
              1u);
    EXPECT_EQ(logLines("Exception: bad index\n").size() + logLines("Please restart Glimmerstack. (Fatal Hud Error)").size(),
              2u);
}

} // namespace
