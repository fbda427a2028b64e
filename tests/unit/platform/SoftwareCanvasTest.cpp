/*
 * Pins down, pixel by pixel, what the software canvas paints, how large the test font's boxes are
 * and how PNG files become premultiplied pixels. Most canvas tests draw on a small zeroed canvas,
 * collect the changed pixels as a set and compare it with a set built by hand or by a simple
 * reference loop. Set equality catches missing pixels as well as stray ones. The decoder tests
 * write real files to a temporary folder and read them back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/native/SoftwareCanvas.h"
#include "platform/native/StbImageDecoder.h"
#include "platform/native/TestFont.h"
#include "support/TestPng.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// A pixel painted in the background's own value does not show up in the result, so callers have to
// draw with a colour that differs from it.
PixelSet paintedPixels(const SoftwareCanvas& canvas, uint32_t background = 0)
{
    PixelSet painted;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != background)
                painted.insert({x, y});
    return painted;
}

// The pixels are given row by row from the top, premultiplied, and there must be width * height of
// them because nothing here checks the count.
Bitmap bitmapOf(int width, int height, std::vector<uint32_t> pixels)
{
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->pixels = std::move(pixels);
    return Bitmap(std::move(image));
}

const Colour red = Colour::fromRgb(255, 0, 0);

// Every pixel of one row or one column of the 8 x 6 test canvas.
PixelSet rowOf(int y)
{
    PixelSet pixels;
    for (int x = 0; x < 8; ++x)
        pixels.insert({x, y});
    return pixels;
}

PixelSet columnOf(int x)
{
    PixelSet pixels;
    for (int y = 0; y < 6; ++y)
        pixels.insert({x, y});
    return pixels;
}

} // namespace

TEST(SoftwareCanvas, FillRectIsClippedToTheCanvasAndWritesAlphaZero)
{
    struct Case {
        const char* name;
        Rect rect;
        Rect expected; // the painted part; empty when nothing is painted
    };
    // The expected part is the overlap with the 8 x 6 canvas. For the top-left corner, x runs from
    // -2 to -2 + 4 = 2 and y from -3 to -3 + 5 = 2, which leaves a 2 x 2 square at the origin.
    const Case cases[] = {
        {"inside", {1, 2, 3, 2}, {1, 2, 3, 2}},
        {"over the top-left corner", {-2, -3, 4, 5}, {0, 0, 2, 2}},
        {"over the bottom-right corner", {6, 4, 10, 10}, {6, 4, 2, 2}},
        {"larger than the canvas", {-5, -5, 30, 30}, {0, 0, 8, 6}},
        {"wholly outside", {8, 0, 3, 3}, {}},
        {"zero width", {2, 2, 0, 3}, {}},
        {"negative height", {2, 2, 3, -1}, {}},
        // x + width and y + height beyond what an int holds still reach the far edge.
        {"width to the end of int", {2, 1, INT_MAX, 2}, {2, 1, 6, 2}},
        {"height to the end of int", {3, 2, 1, INT_MAX}, {3, 2, 1, 4}},
        {"from the start of int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}},
        {"starting past int's end", {INT_MAX, 0, INT_MAX, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareCanvas canvas(8, 6);
        canvas.fillRect(c.rect, Colour::fromRgb(0x12, 0x34, 0x56));
        PixelSet expected;
        // right() and bottom() lie one past the last pixel, so an empty expected rectangle adds
        // nothing to the set.
        for (int y = c.expected.y; y < c.expected.bottom(); ++y)
            for (int x = c.expected.x; x < c.expected.right(); ++x)
                expected.insert({x, y});
        EXPECT_EQ(paintedPixels(canvas), expected);
        if (!expected.empty()) {
            // The set is ordered by x and then y, so its first element is the top pixel of the
            // leftmost painted column. The colour arrives with alpha 0, and it still counts as
            // painted because its colour bytes are not zero.
            EXPECT_EQ(canvas.pixel(expected.begin()->first, expected.begin()->second), 0x00123456u);
        }
    }
}

TEST(SoftwareCanvas, DrawLineLeavesOutItsEndPoint)
{
    struct Case {
        const char* name;
        Point from;
        Point to;
        PixelSet expected;
    };
    // The start is painted and the end is not, so lines joined end to start paint each joint once.
    // Clipping must keep that rule: from x = -2 to 2 only columns 0 and 1 remain. Across the whole
    // of int the length is 2^32 - 1, which a 32-bit int cannot hold.
    const Case cases[] = {
        {"horizontal", {1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
        {"horizontal, right to left", {4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
        {"vertical", {2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"single step", {5, 5}, {6, 5}, {{5, 5}}},
        {"zero length", {3, 3}, {3, 3}, {}},
        {"clipped at the left", {-2, 2}, {2, 2}, {{0, 2}, {1, 2}}},
        {"beyond the right edge", {6, 0}, {12, 0}, {{6, 0}, {7, 0}}},
        // Lines far longer than the canvas cost no more than the canvas is wide,
        // and their ends do not wrap round.
        {"two billion long", {-1000000000, 3}, {1000000000, 3}, rowOf(3)},
        {"the whole of int", {INT_MIN, 4}, {INT_MAX, 4}, rowOf(4)},
        {"the whole of int, right to left", {INT_MAX, 1}, {INT_MIN, 1}, rowOf(1)},
        {"vertical, the whole of int", {5, INT_MIN}, {5, INT_MAX}, columnOf(5)},
        {"long diagonal", {-1000000000, -1000000000}, {1000000000, 1000000000},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareCanvas canvas(8, 6);
        canvas.drawLine(c.from, c.to, red);
        EXPECT_EQ(paintedPixels(canvas), c.expected);
        for (const auto& [x, y] : c.expected)
            EXPECT_EQ(canvas.pixel(x, y), 0x00FF0000u);
    }
}

// Every line between points around an 8 x 6 canvas, in all directions and
// partly or wholly off it, paints exactly the on-canvas pixels of the plain
// step-by-step walk.
TEST(SoftwareCanvas, DrawLinePaintsTheOnCanvasPixelsOfTheWholeWalk)
{
    // Reference walk with one error term for both axes; dy is kept negative. From (0,0) to (5,2),
    // dx = 5, dy = -2 and the error starts at 3. The walk visits (0,0), (1,0), (2,1), (3,1) and
    // (4,2), then stops on reaching (5,2) without recording it.
    const auto walk = [](Point from, Point to) {
        PixelSet pixels;
        const int dx = std::abs(to.x - from.x);
        const int dy = -std::abs(to.y - from.y);
        const int stepX = from.x < to.x ? 1 : -1;
        const int stepY = from.y < to.y ? 1 : -1;
        int error = dx + dy;
        for (Point p = from; p != to;) {
            // Points off the canvas are walked but not recorded. Starting at the canvas edge
            // instead would lose the error built up outside and could shift the visible steps.
            if (p.x >= 0 && p.y >= 0 && p.x < 8 && p.y < 6)
                pixels.insert({p.x, p.y});
            // Taken once before both tests, because the first one changes the error. Reading it
            // afresh for the y step would alter which steps are diagonal.
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                p.x += stepX;
            }
            if (doubled <= dx) {
                error += dx;
                p.y += stepY;
            }
        }
        return pixels;
    };
    // The values lie on both sides of each canvas edge, with some far outside. Four nested loops
    // over ten values give 10,000 lines, including those of zero length, and the assertion stops
    // at the first mismatch.
    const int coordinates[] = {-13, -4, -1, 0, 2, 5, 7, 8, 11, 17};
    for (int x0 : coordinates)
        for (int y0 : coordinates)
            for (int x1 : coordinates)
                for (int y1 : coordinates) {
                    const Point from{x0, y0}, to{x1, y1};
                    SoftwareCanvas canvas(8, 6);
                    canvas.drawLine(from, to, red);
                    ASSERT_EQ(paintedPixels(canvas), walk(from, to))
                        << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ")";
                }
}

TEST(SoftwareCanvas, DrawBitmapBlendsPremultipliedPixelsWithTheirOwnAlpha)
{
    // One row: opaque blue, half-transparent green (premultiplied), fully transparent.
    const Bitmap bitmap = bitmapOf(3, 1, {0xFF0000FF, 0x80008000, 0x00000000});
    SoftwareCanvas canvas(4, 2);
    // The fill leaves alpha 0 in the target, so the blended pixel below ends with the source's
    // alpha 0x80 alone. The source colours are already multiplied by their alpha and are added as
    // they are.
    canvas.fillRect({0, 0, 4, 2}, Colour::fromRgb(200, 100, 50));
    canvas.drawBitmap(bitmap, {1, 1});

    EXPECT_EQ(canvas.pixel(0, 1), 0x00C86432u) << "left of the bitmap";
    EXPECT_EQ(canvas.pixel(1, 1), 0xFF0000FFu) << "opaque source replaces";
    // 127/255 of the target is kept: 200 -> 100, 100 + 128 -> 178, 50 -> 25.
    EXPECT_EQ(canvas.pixel(2, 1), 0x8064B219u) << "half alpha blends";
    EXPECT_EQ(canvas.pixel(3, 1), 0x00C86432u) << "transparent source keeps the target";
    EXPECT_EQ(canvas.pixel(1, 0), 0x00C86432u) << "row above untouched";
}

TEST(SoftwareCanvas, DrawBitmapClipsAndIgnoresInvalidBitmaps)
{
    std::vector<uint32_t> pixels;
    // Each pixel holds its own index, row * 3 + column, so the result tells which source pixel
    // arrived. With the bitmap at (-2, -1), canvas pixel (0, 0) shows column 2 of row 1, which is
    // 5, and the pixel below it shows 8.
    for (uint32_t i = 0; i < 9; ++i)
        pixels.push_back(0xFF000000 | i);
    const Bitmap bitmap = bitmapOf(3, 3, pixels);

    SoftwareCanvas canvas(2, 2);
    canvas.drawBitmap(bitmap, {-2, -1});
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF000005u);
    EXPECT_EQ(canvas.pixel(0, 1), 0xFF000008u);
    EXPECT_EQ(canvas.pixel(1, 0), 0u);
    EXPECT_EQ(canvas.pixel(1, 1), 0u);

    // An empty bitmap, one starting just past the right edge, one ending just before the origin,
    // and positions at both ends of int, where adding the bitmap's size to INT_MAX - 1 would
    // overflow.
    SoftwareCanvas untouched(2, 2);
    untouched.drawBitmap(Bitmap(), {0, 0});
    untouched.drawBitmap(bitmap, {2, 0});
    untouched.drawBitmap(bitmap, {-3, -3});
    untouched.drawBitmap(bitmap, {INT_MAX - 1, INT_MAX - 1});
    untouched.drawBitmap(bitmap, {INT_MIN, INT_MIN});
    EXPECT_TRUE(paintedPixels(untouched).empty());
}

TEST(SoftwareCanvas, WorksOverABottomUpBufferItDoesNotOwn)
{
    // The canvas writes straight into this vector, which therefore has to outlive it and must not
    // be resized while the canvas is in use.
    std::vector<uint32_t> memory(4 * 3, 0);
    SoftwareCanvas canvas(PixelView{memory.data(), 4, 3, true});
    canvas.fillRect({0, 0, 4, 1}, red);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(memory[2 * 4 + x], 0x00FF0000u) << "picture row 0 is the last memory row";
        EXPECT_EQ(memory[x], 0u);
    }
}

TEST(TestFontMetrics, BoxesFollowPointSizeWeightAndStyle)
{
    struct Case {
        int pointSize;
        int style;
        int weight;
        Size glyph;
    };
    // The sizes fit a height of 4/3 of the point size, rounded, and half of that height, rounded
    // down, as the width: 8 pt gives 10.67, so 11, and then 5. Weight 92 and style 93 each widen
    // the box by one pixel, while weight 91 does not. Point size 0 still gives a 1 x 1 box.
    const Case cases[] = {
        {8, 90, 90, {5, 11}},  {9, 90, 90, {6, 12}},  {12, 90, 90, {8, 16}}, {8, 90, 92, {6, 11}},
        {8, 93, 90, {6, 11}},  {8, 94, 92, {7, 11}},  {8, 90, 91, {5, 11}},  {0, 90, 90, {1, 1}},
    };
    for (const Case& c : cases) {
        Font font;
        font.pointSize = c.pointSize;
        font.style = c.style;
        font.weight = c.weight;
        SCOPED_TRACE(testing::Message() << c.pointSize << "pt style " << c.style << " weight " << c.weight);
        EXPECT_EQ(TestFont::glyphSize(font), c.glyph);
        // Each character takes one box, the full stop included, so five characters are five boxes
        // wide. The infinity sign takes two.
        EXPECT_EQ(TestFont::textSize(font, "12.5%"), (Size{c.glyph.width * 5, c.glyph.height}));
        EXPECT_EQ(TestFont::infinitySize(font), (Size{c.glyph.width * 2, c.glyph.height}));
    }
    // Empty text has no height either, so a caller that needs a line height cannot get it from
    // here.
    EXPECT_EQ(TestFont::textSize(Font{}, ""), (Size{0, 0}));
}

TEST(SoftwareCanvas, DrawsTextAsInkBoxesInTheTextColourWithAlphaZero)
{
    SoftwareCanvas canvas(40, 20);
    Font font; // 8 pt: 5 x 11 boxes, ink 4 x 9
    canvas.setFont(font);
    canvas.setTextColour(Colour::fromRgb(0, 0xAA, 0xFF));
    EXPECT_EQ(canvas.textExtent("a b"), (Size{15, 11}));
    canvas.drawText("a b", {2, 3});

    // The ink starts one row below the top of the box, so drawing at y = 3 inks rows 4 to 12. The
    // third character starts two boxes further on, at 2 + 2 * 5 = 12.
    PixelSet expected;
    for (int left : {2, 12}) // the space in the middle has no ink
        for (int y = 4; y < 13; ++y)
            for (int x = left; x < left + 4; ++x)
                expected.insert({x, y});
    EXPECT_EQ(paintedPixels(canvas), expected);
    EXPECT_EQ(canvas.pixel(2, 4), 0x0000AAFFu);
}

TEST(SoftwareCanvas, DrawsTheInfinitySignAndUnderlines)
{
    SoftwareCanvas canvas(30, 20);
    Font font;
    font.underline = true;
    canvas.setFont(font);
    canvas.setTextColour(red);
    EXPECT_EQ(canvas.wideCharExtent(u'\u221E'), (Size{10, 11}));
    canvas.drawWideChar(u'\u221E', {0, 0});
    // Starts where the 10-pixel sign ends. A space has no ink, so columns 10 to 14 can only come
    // from the underline.
    canvas.drawText(" ", {10, 0});

    // The sign's ink is one pixel narrower than its box and fills rows 1 to 9; the underline takes
    // the box's last row, 10.
    PixelSet expected;
    for (int y = 1; y < 10; ++y)
        for (int x = 0; x < 9; ++x)
            expected.insert({x, y});
    for (int x = 0; x < 15; ++x)
        expected.insert({x, 10}); // the underline runs under the space too
    EXPECT_EQ(paintedPixels(canvas), expected);
}

TEST(StbImageDecoder, DecodesPngToPremultipliedBgra)
{
    TempDirectory directory;
    const std::string path = directory.path() + "/four.png";
    // Straight RGBA: opaque red, half-transparent white, transparent green, 25% blue-ish.
    ASSERT_TRUE(writeTestPng(path, 2, 2, {0xFF0000FF, 0x80FFFFFF, 0x0000FF00, 0x40C08040}));

    StbImageDecoder decoder;
    EXPECT_TRUE(decoder.fileExists(path));
    const auto image = decoder.loadPng(path);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 2);
    ASSERT_EQ(image->height, 2);
    // The test file's words hold red in the lowest byte, while the decoded words hold blue there,
    // so red and blue change places. Premultiplying also wipes the colour of the transparent
    // pixel, which becomes plain 0.
    EXPECT_EQ(image->at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->at(1, 0), 0x80808080u);
    EXPECT_EQ(image->at(0, 1), 0x00000000u);
    // 0x40 = 64: 0x40 * 64 / 255 = 16, 0x80 -> 32, 0xC0 -> 48.
    EXPECT_EQ(image->at(1, 1), 0x40102030u);
}

TEST(StbImageDecoder, RefusesWhatIsNotAReadablePng)
{
    TempDirectory directory;
    const std::string text = directory.path() + "/text.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // decoder opens the file.
    std::ofstream(text) << "not an image";
    const std::string truncated = directory.path() + "/truncated.png";
    ASSERT_TRUE(writeTestPng(truncated, 4, 4, std::vector<uint32_t>(16, 0xFF00FF00)));
    // 40 bytes keep the PNG signature and the whole header chunk, 33 bytes together, but no pixel
    // data. The file looks valid at its start and fails only later.
    std::filesystem::resize_file(truncated, 40);

    StbImageDecoder decoder;
    for (const std::string& path : {text, truncated, directory.path() + "/missing.png", directory.path()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(decoder.loadPng(path).has_value());
    }
    EXPECT_FALSE(decoder.fileExists(directory.path() + "/missing.png"));
    EXPECT_FALSE(decoder.fileExists(directory.path())) << "a folder is not an image file";
    EXPECT_FALSE(decodePng(nullptr, 0).has_value());
}
