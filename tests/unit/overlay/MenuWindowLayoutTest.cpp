#include <gtest/gtest.h>

#include "overlay/MenuWindowLayout.h"
#include "platform/PixelFormat.h"
#include "platform/native/NativePlatform.h"
#include "platform/native/SoftwareCanvas.h"
#include "platform/native/TestFont.h"
#include "resources/FontManager.h"

namespace {

// The test font's default GUI font: every character is 5 x 11.
constexpr int kGlyphW = 5;
constexpr int kGlyphH = 11;
const MenuColours kColours{Colour::fromRgb(230, 230, 230), Colour::fromRgb(10, 10, 60),
                           Colour::fromRgb(40, 90, 200)};

class MenuWindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installNativePlatformForTesting();
        FontManager::instance().resetForTesting();
    }
    void TearDown() override { FontManager::instance().resetForTesting(); }

    static MenuWindowLayout layoutOf(std::vector<PopupMenuEntry> entries)
    {
        return MenuWindowLayout(std::move(entries), TestFont::defaultGuiFont());
    }

    static uint32_t ink(Colour colour) { return pixelFromColour(colour); }
};

// "A", "-", "B" and a long label: lines 13 apart from y 5; entry rectangles from
// x 3, 6 narrower than the window, 2 above and below the text.
const std::vector<PopupMenuEntry> kEntries = {{"Alpha", 1, {}}, {"-", 0, {}}, {"Be", 2, {}}, {"Gamma ray", 3, {}}};

} // namespace

TEST_F(MenuWindowLayoutTest, WindowIsWidestLabelPlus26ByLinesPlus8)
{
    struct Case {
        std::vector<PopupMenuEntry> entries;
        Size size;
    };
    const Case cases[] = {
        {kEntries, {9 * kGlyphW + 26, 2 + 4 * (kGlyphH + 2) + 6}},
        {{{"A", 1, {}}, {"-", 0, {}}, {"B", 2, {}}}, {kGlyphW + 26, 2 + 3 * (kGlyphH + 2) + 6}},
        {{}, {26, 8}},
        // An empty label has no height: its line is only the 2 pixels of spacing.
        {{{"", 5, {}}, {"Go", 6, {}}}, {2 * kGlyphW + 26, 2 + 2 + (kGlyphH + 2) + 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.size());
        EXPECT_EQ(layoutOf(c.entries).windowSize(), c.size);
    }
}

TEST_F(MenuWindowLayoutTest, PointChoosesTheEntryUnderIt)
{
    const MenuWindowLayout layout = layoutOf(kEntries);
    const int width = layout.windowSize().width;
    EXPECT_EQ(layout.entryRect(0), (Rect{3, 3, width - 6, kGlyphH + 4}));
    EXPECT_EQ(layout.entryRect(2), (Rect{3, 5 + 2 * 13 - 2, width - 6, kGlyphH + 4}));
    struct Case {
        Point point;
        int entry;
    };
    const Case cases[] = {
        {{3, 3}, 0},
        {{2, 8}, -1},             // left of every entry
        {{width - 4, 8}, 0},
        {{width - 3, 8}, -1},     // right edge excluded
        {{10, 2}, -1},            // above the first entry
        {{10, 5 + 13 + 5}, -1},   // the separator's line cannot be chosen
        {{10, 5 + 2 * 13 - 2}, 2},
        {{10, 5 + 3 * 13 - 2}, 2}, // the 2 pixels shared by two entries belong to the upper one
        {{10, 5 + 3 * 13 + 1}, 3},
        {{10, 5 + 3 * 13 + 13}, -1},
        {{-5, -5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(layout.entryAt(c.point), c.entry);
    }
}

TEST_F(MenuWindowLayoutTest, PaintsFrameSeparatorLabelsAndTheHighlightUnderThePointer)
{
    const MenuWindowLayout layout = layoutOf(kEntries);
    const Size size = layout.windowSize();
    const int separatorY = 5 + 13 + kGlyphH / 2;
    {
        SoftwareCanvas canvas(size.width, size.height);
        layout.paint(canvas, {20, 5 + 3 * 13 + 4}, kColours); // over "Gamma ray"
        EXPECT_EQ(canvas.pixel(0, 0), ink(kColours.text));
        EXPECT_EQ(canvas.pixel(size.width - 1, size.height - 1), ink(kColours.text));
        EXPECT_EQ(canvas.pixel(1, 1), ink(kColours.background));
        // The separator runs from x 3 to 3 pixels before the right edge.
        EXPECT_EQ(canvas.pixel(3, separatorY), ink(kColours.text));
        EXPECT_EQ(canvas.pixel(size.width - 4, separatorY), ink(kColours.text));
        EXPECT_EQ(canvas.pixel(2, separatorY), ink(kColours.background));
        EXPECT_EQ(canvas.pixel(size.width - 3, separatorY), ink(kColours.background));
        // Only the entry under the pointer is highlighted, over its whole rectangle.
        const Rect lit = layout.entryRect(3);
        EXPECT_EQ(canvas.pixel(lit.x, lit.y), ink(kColours.highlight));
        EXPECT_EQ(canvas.pixel(lit.right() - 1, lit.bottom() - 1), ink(kColours.highlight));
        EXPECT_EQ(canvas.pixel(lit.x, lit.y - 1), ink(kColours.background));
        EXPECT_EQ(canvas.pixel(4, 4), ink(kColours.background));
        // Labels at x 13 in black: a glyph's ink starts at its box's corner plus one row.
        EXPECT_EQ(canvas.pixel(13, 5 + 1), 0u);
        EXPECT_EQ(canvas.pixel(13, 5 + 3 * 13 + 1), 0u);
        EXPECT_EQ(canvas.pixel(12, 5 + 1), ink(kColours.background));
    }
    {
        SoftwareCanvas canvas(size.width, size.height);
        layout.paint(canvas, {-1, -1}, kColours); // the pointer elsewhere: nothing highlighted
        for (size_t i : {0u, 2u, 3u})
            EXPECT_EQ(canvas.pixel(4, layout.entryRect(i).y), ink(kColours.background)) << i;
    }
}
