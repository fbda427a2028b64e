/*
 * Passes a window's wanted top-left point and its size to clampPointToMonitor and compares the
 * point that comes back. The table-driven test supplies three monitors and passes true as the last
 * argument. The other supplies no monitors and false, so only the primary display's size is left
 * to limit the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "overlay/MonitorPlacement.h"

namespace {

// Bounds and work area are the same rectangle here, as on a monitor without a taskbar.
MonitorArea whole(Rect bounds) { return {bounds, bounds}; }

} // namespace

// A desk of three monitors: the primary with its taskbar at the bottom, a
// smaller one to its left at negative coordinates whose taskbar is on its left,
// and one above the primary's right half, leaving a gap above its left half.
TEST(ClampPointToMonitor, KeepsWindowsInsideTheWorkAreaOfTheMonitorUnderTheirAnchor)
{
    const Size primary{1920, 1080};
    // Each entry gives the bounds, then the work area. The bounds decide which monitor a point is
    // on and the work area limits the result: y 1060 is on the primary but outside its work area,
    // so a height of 50 ends at 1040 - 50 = 990.
    const std::vector<MonitorArea> desk{
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
        {{-1280, 56, 1280, 1024}, {-1220, 56, 1220, 1024}},
        whole({960, -1200, 1920, 1200}),
    };
    struct Case {
        const char* name;
        Point in;
        int width, height;
        Point out;
    };
    // An oversized window keeps its left and top edges: 1920 - 3000 is negative, so x becomes 0.
    // With INT_MAX as width, adding x 100 would overflow an int.
    const Case cases[] = {
        {"fits", {100, 100}, 200, 50, {100, 100}},
        {"past the right edge", {1850, 100}, 200, 50, {1720, 100}},
        {"over the taskbar at the bottom", {100, 1020}, 200, 50, {100, 990}},
        {"in the taskbar itself", {100, 1060}, 200, 50, {100, 990}},
        {"left monitor at negative x, past its bottom", {-100, 1000}, 200, 100, {-200, 980}},
        {"left monitor, under its taskbar on the left", {-1270, 300}, 200, 100, {-1220, 300}},
        {"monitor above, negative y", {2800, -100}, 200, 150, {2680, -150}},
        {"the edge two monitors share belongs to the one that begins there", {0, 300}, 200, 50, {0, 300}},
        {"gap above the primary's left half: the nearest monitor (the primary)", {100, -20}, 200, 50, {100, 0}},
        {"gap nearer the monitor above", {950, -300}, 200, 50, {960, -300}},
        {"below and right of every monitor: the nearest", {2500, 1500}, 200, 50, {1720, 990}},
        {"larger than the work area keeps its top-left in view", {1000, 900}, 3000, 2000, {0, 0}},
        {"as wide as an int", {100, 100}, INT_MAX, 50, {0, 100}},
    };
    for (const Case& c : cases) {
        const Point out = clampPointToMonitor(c.in, c.width, c.height, primary, desk, true);
        EXPECT_EQ(out, c.out) << c.name << ": " << out.x << "," << out.y;
    }
}

TEST(ClampPointToMonitor, WithoutTheMonitorsThePrimaryDisplayStandsInForPointsOnIt)
{
    // No taskbar is known here, so the full size is the limit: 1280 - 200 = 1080.
    const Size primary{1280, 1024};
    EXPECT_EQ(clampPointToMonitor({1270, 100}, 200, 50, primary, {}, false), (Point{1080, 100}));
    EXPECT_EQ(clampPointToMonitor({1280, 1024}, 10, 10, primary, {}, false), (Point{1270, 1014}))
        << "the primary display's far edges count as on it";
    EXPECT_EQ(clampPointToMonitor({-100, 700}, 200, 100, primary, {}, false), (Point{-100, 700}))
        << "a point off the primary display stays where it is";
}
