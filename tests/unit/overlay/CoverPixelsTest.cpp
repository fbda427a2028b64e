#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "overlay/CoverPixels.h"

namespace {

// The view points into storage, so storage must be declared first, and a copied Buffer would still
// view the original's pixels.
struct Buffer {
    Buffer(int w, int h, bool bottomUp, uint32_t fill = 0)
        : storage(static_cast<size_t>(w * h), fill), view{storage.data(), w, h, bottomUp}
    {
    }
    std::vector<uint32_t> storage;
    PixelView view;
};

uint32_t bgra(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

} // namespace

TEST(OpacityPass, PixelValuesFollowTransparency)
{
    struct Case {
        const char* name;
        int transparency;
        uint32_t before;
        uint32_t after;
    };
    // The results follow from alpha = (100 - transparency) * 255 / 100 and channel * alpha / 255,
    // both cut to whole numbers. At 25 alpha is 191.25, so 191, and 100 * 191 / 255 = 74.9 becomes
    // 74. The floor of 1 applies to opaque black, not to half transparent black.
    const Case cases[] = {
        {"opaque black gets the floor of 1", 0, bgra(0, 0, 0, 0), bgra(255, 1, 1, 1)},
        {"opaque colour unchanged, alpha set", 0, bgra(0, 200, 100, 50), bgra(255, 200, 100, 50)},
        {"half transparent gives alpha 127", 50, bgra(0, 255, 0, 254), bgra(127, 127, 0, 126)},
        {"half transparent black", 50, bgra(0, 0, 0, 0), bgra(127, 0, 0, 0)},
        {"fully transparent clears everything", 100, bgra(0, 255, 255, 255), bgra(0, 0, 0, 0)},
        {"alpha left by GDI is replaced", 0, bgra(0x80, 10, 20, 30), bgra(255, 10, 20, 30)},
        {"negative transparency counts as opaque", -20, bgra(0, 9, 9, 9), bgra(255, 9, 9, 9)},
        {"transparency above 100 counts as invisible", 140, bgra(0, 9, 9, 9), bgra(0, 0, 0, 0)},
        {"25 percent", 25, bgra(0, 255, 100, 0), bgra(191, 191, 74, 0)},
    };
    for (const Case& c : cases) {
        Buffer buffer(1, 1, false, c.before);
        applyOpacity(buffer.view, {0, 0, 1, 1}, c.transparency);
        EXPECT_EQ(buffer.storage[0], c.after) << c.name << std::hex << " got 0x" << buffer.storage[0];
    }
}

TEST(OpacityPass, ClipsToTheBufferAndMapsBottomUpRows)
{
    // A 6x4 bottom-up buffer; the rectangle hangs over the top-left corner.
    Buffer buffer(6, 4, true, bgra(0, 10, 10, 10));
    // Columns -3 to 1 and rows -2 to 1 are asked for; clipping leaves the 2 x 2 pixels at the
    // picture's top left.
    applyOpacity(buffer.view, {-3, -2, 5, 4}, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x < 2 && y < 2;
            // Picture row y is memory row 3 - y.
            const uint32_t stored = buffer.storage[static_cast<size_t>((3 - y) * 6 + x)];
            EXPECT_EQ(stored >> 24, inside ? 255u : 0u) << "pixel " << x << "," << y;
        }
    }

    // Entirely outside, and of negative size: nothing is touched (and nothing is written out of bounds).
    Buffer untouched(4, 4, true, 7);
    // The first two just miss the buffer: x = 4 is one past the last column, and rows -5 to -1 end
    // right above row 0.
    for (Rect outside : {Rect{4, 0, 3, 3}, Rect{0, -5, 4, 5}, Rect{1, 1, -2, 2}, Rect{10, 10, 1, 1}})
        applyOpacity(untouched.view, outside, 0);
    for (uint32_t p : untouched.storage)
        EXPECT_EQ(p, 7u);

    // Over the bottom-right edge, also where x + width passes int's end.
    for (Rect over : {Rect{2, 2, 10, 10}, Rect{2, 2, INT_MAX, INT_MAX}}) {
        Buffer corner(3, 3, false);
        applyOpacity(corner.view, over, 0);
        // In this top-down 3 x 3 buffer index 8 is (2, 2), where the rectangle starts, and index 7
        // is (1, 2), just left of it.
        EXPECT_EQ(corner.storage[8] >> 24, 255u);
        EXPECT_EQ(corner.storage[7] >> 24, 0u);
    }
}

TEST(OpacityPass, OverlapOfTwoHalfTransparentItemsIsMultipliedTwice)
{
    // Each pass sets the alpha anew but multiplies the colour, so in the overlap alpha stays 127
    // while the colour drops twice.
    Buffer buffer(4, 1, false, bgra(0, 200, 200, 200));
    applyOpacity(buffer.view, {2, 0, 2, 1}, 50); // painted first (higher index)
    applyOpacity(buffer.view, {1, 0, 2, 1}, 50); // painted later over part of it
    EXPECT_EQ(buffer.storage[0], bgra(0, 200, 200, 200));
    EXPECT_EQ(buffer.storage[1], bgra(127, 99, 99, 99));
    EXPECT_EQ(buffer.storage[2], bgra(127, 49, 49, 49)); // 200*127/255 = 99, then 99*127/255 = 49
    EXPECT_EQ(buffer.storage[3], bgra(127, 99, 99, 99));
}

TEST(ScaleLayoutPoint, ConvertsBothWaysAndSurvivesZeroSizes)
{
    struct Case {
        Point in;
        Size client;
        Size reference;
        bool toLayout;
        Point out;
    };
    // Towards the client a coordinate is multiplied by client / reference, towards the layout by
    // the inverse: 25 * 400 / 800 = 12.5 gives 12. Each axis stands alone, so with client {800, 0}
    // x doubles and y stays. The limit holds for unscaled points too, and in the last row 3 * 1 /
    // INT_MAX is cut to 0.
    const Case cases[] = {
        {{10, 20}, {800, 600}, {400, 300}, false, {20, 40}},
        {{25, 45}, {800, 600}, {400, 300}, true, {12, 22}},
        {{10, 10}, {400, 300}, {800, 600}, false, {5, 5}},
        {{7, 7}, {1000, 750}, {300, 300}, false, {23, 17}},  // truncates 23.33 and 17.5
        {{-7, -7}, {1000, 750}, {300, 300}, false, {-23, -17}}, // towards zero
        {{10, 20}, {800, 600}, {0, 0}, false, {10, 20}},     // no reference yet: unscaled
        {{10, 20}, {0, 0}, {400, 300}, true, {10, 20}},      // minimised or gone table: unscaled
        {{10, 20}, {800, 0}, {400, 300}, false, {20, 20}},   // one axis zero
        // Held at what a screen could hold, whichever way and whatever the factor.
        {{INT_MAX, INT_MIN}, {1000, 750}, {300, 300}, false, {kCoordinateLimit, -kCoordinateLimit}},
        {{INT_MAX, 5}, {400, 300}, {800, 600}, false, {kCoordinateLimit, 2}},
        {{INT_MIN, INT_MAX}, {0, 0}, {400, 300}, true, {-kCoordinateLimit, kCoordinateLimit}},
        {{3, 3}, {INT_MAX, 1}, {1, INT_MAX}, false, {kCoordinateLimit, 0}},
    };
    for (const Case& c : cases) {
        const Point out = scaleLayoutPoint(c.in, c.client, c.reference, c.toLayout);
        EXPECT_EQ(out, c.out) << c.in.x << "," << c.in.y << " -> " << out.x << "," << out.y;
    }
}

// The pass works each pixel out in the word; it must give the rule's value
// for every value of every colour byte at every opacity.
TEST(OpacityPass, EveryByteValueAtEveryTransparencyFollowsTheRule)
{
    std::vector<uint32_t> input;
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t shift : {0u, 8u, 16u})
            input.push_back((v << shift) | ((255 - v) << ((shift + 8) % 24)) | 0xAB000000u);
    for (int transparency = 0; transparency <= 100; ++transparency) {
        std::vector<uint32_t> pixels = input;
        applyOpacity(PixelView{pixels.data(), static_cast<int>(pixels.size()), 1, false},
                     {0, 0, static_cast<int>(pixels.size()), 1}, transparency);
        const uint32_t alpha = static_cast<uint32_t>(opacityForTransparency(transparency));
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t expected = alpha << 24;
            for (uint32_t shift : {0u, 8u, 16u})
                expected |= std::max<uint32_t>((input[i] >> shift) & 0xFF, 1) * alpha / 255 << shift;
            ASSERT_EQ(pixels[i], expected) << std::hex << input[i] << " at transparency " << std::dec << transparency;
        }
    }
}
