/*
 * Compares signatures of two pictures and checks the rectangle reported as changed, which grows to
 * whole 32-pixel tiles and is clipped to the picture. Each test takes a signature, alters a copy
 * of the pixels or the size, then asks the newer signature what changed since the older one.
 */
#include "overlay/FrameSignature.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Picture {
    explicit Picture(Size size, Size stored)
        : pixels(static_cast<size_t>(stored.width) * stored.height, 0), view{pixels.data(), stored.width, stored.height, true},
          size(size)
    {
    }
    FrameSignature signature() const
    {
        FrameSignature s;
        s.compute(view, size);
        return s;
    }
    // Must stay declared before view, whose initialiser takes pixels.data().
    std::vector<uint32_t> pixels;
    PixelView view;
    Size size;
};

TEST(FrameSignatureTest, ReportsTheTilesThatChanged)
{
    // A 100x70 picture in a larger kept bitmap: the rest of the bitmap is not the picture.
    Picture picture({100, 70}, {140, 90});
    picture.view.at(5, 5) = 0xFF0000FF;
    const FrameSignature shown = picture.signature();

    struct Case {
        const char* what;
        std::vector<Point> changed;
        Rect dirty;
    };
    // Pixel (97, 3) lies in the tile column starting at 96, and 100 - 96 leaves a width of 4.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"outside the picture, in the bitmap's spare part", {{120, 10}, {10, 80}}, {}},
        {"one pixel", {{40, 40}}, {32, 32, 32, 32}},
        {"two far apart: the box around both", {{1, 1}, {99, 69}}, {0, 0, 100, 70}},
        {"the clipped last column of tiles", {{97, 3}}, {96, 0, 4, 32}},
    };
    for (const Case& c : cases) {
        Picture changed = picture;
        // The copied view still points into the original's pixels; without this the edits would
        // land in picture.
        changed.view.base = changed.pixels.data();
        for (Point p : c.changed)
            changed.view.at(p.x, p.y) ^= 0x00010000;
        EXPECT_EQ(changed.signature().changedSince(shown), c.dirty) << c.what;
    }
}

TEST(FrameSignatureTest, AnUnknownOrResizedPictureIsWhollyDirty)
{
    Picture picture({64, 40}, {64, 40});
    FrameSignature none;
    EXPECT_EQ(picture.signature().changedSince(none), (Rect{0, 0, 64, 40}));
    // Both pictures are all zero, so only the extra row tells them apart, yet the whole picture is
    // dirty.
    Picture larger({64, 41}, {64, 41});
    EXPECT_EQ(larger.signature().changedSince(picture.signature()), (Rect{0, 0, 64, 41}));
    FrameSignature cleared = picture.signature();
    cleared.clear();
    EXPECT_EQ(picture.signature().changedSince(cleared), (Rect{0, 0, 64, 40}));
}

TEST(FrameSignatureTest, SwappedRowsAndMovedPixelsWithinATileAreSeen)
{
    Picture picture({32, 32}, {32, 32});
    picture.view.at(3, 4) = 0xFF112233;
    picture.view.at(3, 5) = 0xFF445566;
    const FrameSignature shown = picture.signature();
    Picture swapped = picture;
    swapped.view.base = swapped.pixels.data();
    // The tile keeps the same set of values, so a signature that ignored row order would miss
    // this.
    std::swap(swapped.view.at(3, 4), swapped.view.at(3, 5));
    EXPECT_EQ(swapped.signature().changedSince(shown), (Rect{0, 0, 32, 32}));
    Picture moved = picture;
    moved.view.base = moved.pixels.data();
    // Moves a pixel sideways within its row, swapping it with a zero.
    std::swap(moved.view.at(3, 4), moved.view.at(4, 4));
    EXPECT_EQ(moved.signature().changedSince(shown), (Rect{0, 0, 32, 32}));
}

} // namespace
