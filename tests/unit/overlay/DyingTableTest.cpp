// Tables that go away under a working cover: in the middle of a repaint, and
// between two ticks while commands still aim at the HUD.
#include <gtest/gtest.h>

#include <functional>

#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"

namespace {

// Runs an action from inside its drawing, as another process closing its window
// while the cover paints would.
class ActingItem : public SolidItem {
public:
    ActingItem(int id, ItemChangeListener& changes, std::function<void()> action)
        : SolidItem(id, {8, 6}, Colour::fromRgb(0, 0, 255), changes), action_(std::move(action))
    {
    }
    void draw(Canvas& canvas, int x, int y, int width, int height, int alpha) override
    {
        if (action_)
            std::exchange(action_, nullptr)();
        SolidItem::draw(canvas, x, y, width, height, alpha);
    }

private:
    std::function<void()> action_;
};

class DyingTableTest : public OverlayTest {
protected:
    TableRef runningHud()
    {
        table = fake.addTable({200, 150}, {640, 480}, "Doomed");
        TableRef hud(new WindowUpdaterServer(ports(), 7, table, "Stars", "layout", {640, 0, 640, 480}, 0));
        tick();
        hud->update();
        return hud;
    }

    size_t errorLines() { return logLines("(Error)]").size(); }

    WindowHandle table = 0;
};

TEST_F(DyingTableTest, TableClosedDuringARepaintEndsTheCoverAtTheNextStep)
{
    TableRef hud = runningHud();
    const WindowHandle cover = hud->getCoverWindow();
    ItemRef closer(new ActingItem(1, itemChanges, [this] { fake.closeWindow(table); }));
    closer->setPosition(10, 10);
    closer->setVisible(true);
    hud->addTableItem(closer, 0);
    hud->addTableItem(solidItem(2, {4, 4}, Colour::fromRgb(255, 0, 0), {40, 10}), 0);

    const int presented = fake.presentCount();
    hud->update(); // the window goes while the items draw
    EXPECT_EQ(errorLines(), 0u);
    EXPECT_EQ(fake.presentCount(), presented + 1) << "the repaint under way is finished";
    hud->update();
    EXPECT_EQ(logLines("Table closed, shutting down.").size(), 1u);
    EXPECT_FALSE(fake.window(cover).exists);
    EXPECT_EQ(hud->getCoverWindow(), 0u);

    // Commands and a late timer message for the dead table change nothing and log no error.
    hud->addTableItem(solidItem(3, {4, 4}, Colour::fromRgb(0, 255, 0), {60, 10}), 0);
    clientChangesAndRefreshes(hud);
    fake.deliver(cover, {WindowEvent::Kind::Timer, {}, OverlayPlatform::kCoverTimerId});
    hud->update();
    EXPECT_EQ(logLines("Table closed, shutting down.").size(), 1u);
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(DyingTableTest, HandleInvalidBetweenTwoTicksLeavesOtherCoversPainting)
{
    TableRef doomed = runningHud();
    const WindowHandle otherTable = fake.addTable({900, 150}, {640, 480}, "Living");
    TableRef living(new WindowUpdaterServer(ports(), 8, otherTable, "Stars", "layout", {640, 0, 640, 480}, 0));
    tick();
    living->addTableItem(solidItem(1, {4, 4}, Colour::fromRgb(255, 0, 0), {10, 10}), 0);
    living->update();
    const int presentedBefore = fake.presentCount();

    fake.closeWindow(table);
    clientChangesAndRefreshes(doomed);
    // Something new to show: a repaint that changes nothing visible presents nothing.
    living->addTableItem(solidItem(2, {4, 4}, Colour::fromRgb(0, 0, 255), {30, 10}), 0);
    clientChangesAndRefreshes(living);
    const WindowHandle doomedCover = doomed->getCoverWindow();
    fake.deliver(doomedCover, {WindowEvent::Kind::Timer, {}, OverlayPlatform::kCoverTimerId});
    fake.deliver(living->getCoverWindow(), {WindowEvent::Kind::Timer, {}, OverlayPlatform::kCoverTimerId});

    EXPECT_EQ(doomed->getCoverWindow(), 0u);
    ASSERT_NE(living->getCoverWindow(), 0u);
    EXPECT_TRUE(fake.window(living->getCoverWindow()).exists);
    EXPECT_GT(fake.presentCount(), presentedBefore) << "the living table's cover stopped repainting";
    EXPECT_EQ(errorLines(), 0u);
}

} // namespace
