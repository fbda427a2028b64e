// The system refusing new objects at its limits: the HUD says so once per kind
// and episode, keeps every cover it can, leaks nothing on the failing path and
// draws each cover right again as soon as creation succeeds.
#include <gtest/gtest.h>

#include "core/ResourceCounts.h"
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

} // namespace
