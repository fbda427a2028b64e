/*
 * Checks the fake pointer that other overlay tests steer by: its coordinate conversion, the window
 * it finds under a point, and its button and capture state. A real HUD supplies the cover, so the
 * conversions go through the place the cover really took.
 */
#include <gtest/gtest.h>

#include "overlay/OverlayFixture.h"
#include "overlay/WindowUpdaterServer.h"

namespace {

using FakePointerPlatformTest = OverlayTest;

// Pointer tests rely on the fake placing a cover where the real one is: one
// margin up and left of its table's client origin.
TEST_F(FakePointerPlatformTest, ConvertsThroughTheCoversPlaceAndAnswersTheTopmostWindow)
{
    const WindowHandle table = fake.addTable({200, 150}, {640, 480});
    TableRef hud(new WindowUpdaterServer(ports(), 1, table, "Stars", "layout", {640, 0, 640, 480}, 0));
    tick();
    hud->update();
    const WindowHandle cover = hud->getCoverWindow();
    ASSERT_NE(cover, 0u);

    // The table's origin (200, 150) less the margin of 50 each way.
    EXPECT_EQ(pointer.clientToScreen(cover, {0, 0}), (Point{150, 100}));
    // A point left of the cover converts to a negative coordinate, 140 - 150 = -10, and is not
    // clamped.
    EXPECT_EQ(pointer.screenToClient(cover, {140, 100}), (Point{-10, 0}));
    EXPECT_EQ(pointer.clientToScreen(table, {5, 6}), (Point{205, 156}));

    pointer.setWindowAt({0, 0, 1000, 1000}, table);
    pointer.setWindowAt({150, 100, 740, 580}, cover);
    EXPECT_EQ(pointer.windowFromPoint({160, 110}), cover) << "the later area lies on top";
    EXPECT_EQ(pointer.windowFromPoint({100, 100}), table);
    // The first area starts at 0 and is 1000 wide, so x = 1000 is already outside it.
    EXPECT_EQ(pointer.windowFromPoint({1000, 5}), 0u);

    pointer.movePointer({300, 200});
    pointer.setButton(PointerButton::Right, true);
    EXPECT_EQ(pointer.cursorPosition(), (Point{300, 200}));
    EXPECT_TRUE(pointer.buttonDown(PointerButton::Right));
    EXPECT_FALSE(pointer.buttonDown(PointerButton::Left));

    pointer.setCapture(cover);
    EXPECT_EQ(pointer.captureWindow(), cover);
    pointer.releaseCapture();
    EXPECT_EQ(pointer.captureWindow(), 0u);
    EXPECT_EQ(pointer.captureCalls().size(), 2u);
    EXPECT_EQ(pointer.captureCalls().back(), "release");
}

} // namespace
