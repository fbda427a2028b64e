// The system refusing new objects at its limits: the HUD says so once per kind
// and episode, keeps every cover it can, leaks nothing on the failing path and
// draws each cover right again as soon as creation succeeds.
#include <gtest/gtest.h>

#include "core/Format.h"
#include "core/ResourceCounts.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverClock.h"
#include "overlay/OverlayFixture.h"

namespace {

const Colour kRed = Colour::fromRgb(255, 0, 0);
const Colour kBlue = Colour::fromRgb(0, 0, 255);

class ResourceExhaustionTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        resourceCounts().resetForTesting();
    }
    void TearDown() override
    {
        resourceCounts().resetForTesting();
        OverlayTest::TearDown();
    }

    TableRef runningHud(int id, WindowHandle table, SolidItem*& item)
    {
        TableRef hud(new WindowUpdaterServer(ports(), id, table, "Stars", "layout", {640, 0, 640, 480}, 0));
        tick();
        ItemRef solid = solidItem(100 + id, {30, 20}, kRed, {40, 40});
        item = static_cast<SolidItem*>(solid.get());
        hud->addTableItem(solid, 0);
        hud->update();
        return hud;
    }

    // The covers' clock as the platform runs it: at each time it was armed for,
    // until ms have passed. The steps are its only driver here.
    void runClockFor(uint32_t ms)
    {
        const uint32_t end = fake.tickCount() + ms;
        while (fake.armedMs() >= 0 && static_cast<int32_t>(end - fake.armedAt()) >= 0) {
            if (static_cast<int32_t>(fake.armedAt() - fake.tickCount()) > 0)
                fake.advanceTicks(fake.armedAt() - fake.tickCount());
            covers.run();
        }
        if (static_cast<int32_t>(end - fake.tickCount()) > 0)
            fake.advanceTicks(end - fake.tickCount());
    }

    int coverCreations()
    {
        const std::vector<std::string> calls = fake.calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [](const std::string& call) { return call.starts_with("create "); }));
    }

    // What the client sends for a table: two items and a hand.
    void clientSendsTheTable(const TableRef& hud)
    {
        hud->addTableItem(solidItem(201, {30, 20}, kRed, {40, 40}), 0);
        hud->addTableItem(solidItem(202, {20, 20}, kBlue, {200, 100}), 0);
        hud->hand("77", "AsKd2c", "", "");
    }

    static Array<std::string> reviewHandsOf(const TableRef& hud)
    {
        const ItemRef icon = hud->hud().itemsSnapshot().at(0);
        auto menu = icon.dynamicCast<TableItemServerMenu>();
        return menu ? menu->getReviewHands() : Array<std::string>();
    }
};

TEST_F(ResourceExhaustionTest, RefusedSurfacesLeaveTheCoverOwedAndItIsRightOnceCreationWorks)
{
    for (ResourceKind kind : {ResourceKind::GdiObject, ResourceKind::DeviceContext}) {
        SCOPED_TRACE(resourceKindName(kind));
        const WindowHandle table = fake.addTable({200, 150}, {640, 480}, "Table");
        SolidItem* item = nullptr;
        TableRef hud = runningHud(7, table, item);
        const WindowHandle cover = hud->getCoverWindow();
        ASSERT_NE(cover, 0u);

        // What a run without faults shows after the change, then back to the start.
        item->recolour(kBlue);
        clientChangesAndRefreshes(hud);
        hud->update();
        const Image expected = fake.presented(cover);
        item->recolour(kRed);
        clientChangesAndRefreshes(hud);
        hud->update();
        // The surface goes back to the system once repaints stop: the next repaint needs a new one.
        fake.releaseSurfaceForTesting();
        const ResourceTally before = resourceCounts().tally();
        const int presents = fake.presentCount();

        resourceCounts().setRefused(kind, true);
        item->recolour(kBlue);
        clientChangesAndRefreshes(hud);
        for (int step = 0; step < 20; ++step)
            hud->update();
        EXPECT_EQ(fake.presentCount(), presents) << "nothing half-drawn reaches the window";
        EXPECT_EQ(resourceCounts().tally(), before) << "the failing path holds nothing";

        resourceCounts().setRefused(kind, false);
        hud->update();
        EXPECT_EQ(fake.presentCount(), presents + 1);
        const Image shown = fake.presented(cover);
        EXPECT_EQ(shown.pixels, expected.pixels) << "the first step after the episode draws the change";
        fake.releaseSurfaceForTesting();
        EXPECT_EQ(resourceCounts().tally(), before) << "nothing left behind by the episode";

        const std::string name = resourceKindName(kind);
        const std::vector<std::string> lines = logLines(" " + name);
        ASSERT_EQ(lines.size(), 2u) << "one line when the episode starts, one when it ends";
        EXPECT_NE(lines[0].find("[Resources (Error)] Unable to create " + name), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("[Resources] Creating " + name + " works again, after 20 failed attempts"),
                  std::string::npos)
            << lines[1];

        hud->hud().destroy();
        tick();
    }
}

TEST_F(ResourceExhaustionTest, ARefusedWindowCostsOnlyTheNewCoverAndTheOthersKeepServing)
{
    const WindowHandle first = fake.addTable({200, 150}, {640, 480}, "One");
    const WindowHandle second = fake.addTable({900, 150}, {640, 480}, "Two");
    SolidItem* item = nullptr;
    TableRef served = runningHud(7, first, item);
    const int64_t windows = resourceCounts().live(ResourceKind::Window);

    resourceCounts().setRefused(ResourceKind::Window, true);
    TableRef refused(new WindowUpdaterServer(ports(), 8, second, "Stars", "layout", {640, 0, 640, 480}, 0));
    tick();
    EXPECT_EQ(refused->getCoverWindow(), 0u);
    EXPECT_EQ(resourceCounts().live(ResourceKind::Window), windows);
    // The HUD that has its cover goes on drawing the client's changes.
    const int presents = fake.presentCount();
    item->recolour(kBlue);
    clientChangesAndRefreshes(served);
    served->update();
    EXPECT_EQ(fake.presentCount(), presents + 1);
    resourceCounts().setRefused(ResourceKind::Window, false);
    EXPECT_EQ(logLines("[Resources (Error)] Unable to create windows (CreateWindowEx, GetLastError: 8)").size(), 1u);

    refused->hud().destroy();
    served->hud().destroy();
    tick();
    EXPECT_EQ(resourceCounts().live(ResourceKind::Window), 0) << "every cover counted out again";
}

// A table opened while windows are refused: no cover yet, but the client's
// items and hands are kept, the cover is tried again at a bounded pace (the
// refusal said once), and once windows come back the cover comes by itself,
// drawn as a fault-free run draws it.
TEST_F(ResourceExhaustionTest, ATableOpenedWhileWindowsAreRefusedGetsItsCoverOnceTheyComeBack)
{
    // The fault-free picture, on a table of the same size.
    const WindowHandle plain = fake.addTable({200, 150}, {640, 480}, "Plain");
    TableRef reference(new WindowUpdaterServer(ports(), 1, plain, "Stars", "layout", {640, 0, 640, 480}, 0));
    tick();
    clientSendsTheTable(reference);
    reference->update();
    const Image expected = fake.presented(reference->getCoverWindow());
    ASSERT_FALSE(expected.pixels.empty());
    fake.releaseSurfaceForTesting();
    const ResourceTally before = resourceCounts().tally();

    const WindowHandle table = fake.addTable({900, 150}, {640, 480}, "Refused");
    resourceCounts().setRefused(ResourceKind::Window, true);
    TableRef hud(new WindowUpdaterServer(ports(), 2, table, "Stars", "layout", {640, 0, 640, 480}, 0));
    const uint32_t key = hud->hud().key();
    tick();
    ASSERT_EQ(hud->getCoverWindow(), 0u);
    EXPECT_TRUE(hud->hud().canStillGetCover());
    clientSendsTheTable(hud);
    EXPECT_EQ(frame->queuedExecutorCount(), 0u) << "the hand waits with the HUD, not as a retry per tick";
    EXPECT_EQ(hud->hud().itemsSnapshot().count(), 2) << "the items wait for the cover";

    // Ten seconds of refusal: tried again at a bounded pace, nothing held, said once.
    const int creationsBefore = coverCreations();
    runClockFor(10000);
    const int retries = coverCreations() - creationsBefore;
    EXPECT_GE(retries, 10);
    EXPECT_LE(retries, 25) << "at most one try every half second after the first few";
    EXPECT_EQ(hud->getCoverWindow(), 0u);
    fake.releaseSurfaceForTesting();
    EXPECT_EQ(resourceCounts().tally(), before) << "the failing tries hold nothing";
    EXPECT_EQ(logLines("Unable to create table cover window").size(), 1u);
    EXPECT_EQ(logLines("[Resources (Error)] Unable to create windows").size(), 1u);

    resourceCounts().setRefused(ResourceKind::Window, false);
    const uint32_t episodeEnd = fake.tickCount();
    while (!hud->getCoverWindow() && fake.tickCount() - episodeEnd < 2000)
        runClockFor(10);
    const WindowHandle cover = hud->getCoverWindow();
    ASSERT_NE(cover, 0u) << "the cover came by itself";
    EXPECT_LE(fake.tickCount() - episodeEnd, 510u);
    EXPECT_EQ(covers.clock().periodOf(key), 1000u) << "the cover's own tick replaces the retries' pace";
    runClockFor(100);
    EXPECT_EQ(fake.presented(cover).pixels, expected.pixels) << "drawn as the fault-free run draws it";
    const std::vector<int> order = [&] {
        std::vector<int> ids;
        for (const ItemRef& item : hud->hud().itemsSnapshot())
            ids.push_back(item->getId());
        return ids;
    }();
    EXPECT_EQ(order, (std::vector<int>{-1, 201, 202})) << "the menu icon first, then the client's items in order";
    ASSERT_EQ(reviewHandsOf(hud).count(), 1);
    EXPECT_EQ(reviewHandsOf(hud).at(0), reviewHandsOf(reference).at(0));
    EXPECT_EQ(logLines(formatText("The cover of 0x%08x came after", hud->hud().identity())).size(), 1u);
    EXPECT_EQ(logLines("Unable to create table cover window").size(), 1u);

    hud->hud().destroy();
    reference->hud().destroy();
    tick();
    EXPECT_EQ(resourceCounts().live(ResourceKind::Window), 0) << "every cover counted out again";
}

// The retries end with the HUD or its table, and a hand kept meanwhile keeps only what the review list would.
TEST_F(ResourceExhaustionTest, RetriesStopWhenTheHudIsDeletedOrItsTableCloses)
{
    resourceCounts().setRefused(ResourceKind::Window, true);
    const WindowHandle first = fake.addTable({200, 150}, {640, 480}, "Deleted");
    const WindowHandle second = fake.addTable({900, 150}, {640, 480}, "Closed");
    TableRef deleted(new WindowUpdaterServer(ports(), 1, first, "Stars", "layout", {640, 0, 640, 480}, 0));
    TableRef closed(new WindowUpdaterServer(ports(), 2, second, "Stars", "layout", {640, 0, 640, 480}, 0));
    const uint32_t deletedKey = deleted->hud().key();
    const uint32_t closedKey = closed->hud().key();
    tick();
    for (int hand = 1; hand <= 7; ++hand)
        closed->hand(std::to_string(hand), "", "", "");
    runClockFor(1000);
    ASSERT_TRUE(covers.clock().contains(deletedKey));
    ASSERT_TRUE(covers.clock().contains(closedKey));

    deleted = TableRef();
    fake.closeWindow(second);
    runClockFor(2000);
    const int creations = coverCreations();
    EXPECT_FALSE(covers.clock().contains(deletedKey));
    EXPECT_FALSE(covers.clock().contains(closedKey));
    EXPECT_FALSE(closed->hud().canStillGetCover());
    EXPECT_EQ(logLines(formatText("Table 0x%08x closed while its cover was refused", static_cast<unsigned>(second)))
                  .size(),
              1u);
    resourceCounts().setRefused(ResourceKind::Window, false);
    runClockFor(2000);
    EXPECT_EQ(coverCreations(), creations) << "no more tries";
    EXPECT_EQ(fake.covers().size(), 0u);
    // A hand now has nowhere to go and says so once.
    closed->hand("8", "", "", "");
    EXPECT_EQ(frame->queuedExecutorCount(), 0u);
    EXPECT_EQ(logLines("Hand for table 2 dropped").size(), 1u);
    closed = TableRef();
    EXPECT_EQ(resourceCounts().live(ResourceKind::Window), 0);
}

// Hands kept during a refusal: the newest five, as the review list keeps them, in order.
TEST_F(ResourceExhaustionTest, HandsKeptDuringARefusalReachTheReviewListInOrder)
{
    const WindowHandle table = fake.addTable({200, 150}, {640, 480}, "Table");
    resourceCounts().setRefused(ResourceKind::Window, true);
    TableRef hud(new WindowUpdaterServer(ports(), 3, table, "Stars", "layout", {640, 0, 640, 480}, 0));
    tick();
    for (int hand = 1; hand <= 7; ++hand)
        hud->hand(std::to_string(hand), "", "", "");
    resourceCounts().setRefused(ResourceKind::Window, false);
    runClockFor(600);
    ASSERT_NE(hud->getCoverWindow(), 0u);
    hud->hand("8", "", "", "");
    const Array<std::string> hands = reviewHandsOf(hud);
    std::vector<std::string> ids;
    for (const std::string& entry : hands)
        ids.push_back(entry.substr(1, entry.find(' ') - 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    hud->hud().destroy();
    tick();
}

} // namespace
