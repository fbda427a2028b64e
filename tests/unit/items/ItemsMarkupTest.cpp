/*
 * Checks how item text with tags in braces is split into segments, and how those segments are
 * measured and drawn. deriveShownText takes out the first colour tag and reports its colour, adds
 * prefix and suffix, and splits the rest at its tags. measureSegment and measureSegmentOnDc must
 * agree on the size of a segment, and drawSegment must leave no ink for a tag other than the
 * infinity sign.
 */
#include "items/ItemsTestSupport.h"

#include "items/TextMarkup.h"
#include "platform/native/SoftwareCanvas.h"

class ItemsMarkupTest : public ItemsTest {};

TEST_F(ItemsMarkupTest, SegmentationHonoursOnlyTheFirstColourTag)
{
    struct Case {
        const char* text;
        const char* prefix;
        const char* suffix;
        std::vector<std::string> segments;
        bool singleRun;
        bool hasColour;
        Colour colour;
    };
    const Colour none{};
    // Prefix and suffix go round a plain run only when it ends the text: 12 before a symbol stays
    // bare, while % after one becomes <%>. Where the first colour tag is taken out, the text on
    // both sides joins, as in [xy]; a second colour tag stays as a segment. In zz1g00 the pairs
    // read as 0, 1 and 0, and the pair missing from ff00 counts as 0.
    const Case cases[] = {
        {"23", "(", ")", {"(23)"}, true, false, none},
        {"", "", "", {""}, true, false, none},
        {"12{SYM:infinite}", "(", ")", {"12", "{SYM:infinite}"}, false, false, none},
        {"{SYM:infinite}%", "<", ">", {"{SYM:infinite}", "<%>"}, false, false, none},
        {"{CLR:ff0000}45", "", "", {"45"}, true, true, Colour::fromRgb(255, 0, 0)},
        {"{CLR:00ff00}a{CLR:ff0000}b", "", "", {"a", "{CLR:ff0000}", "b"}, false, true, Colour::fromRgb(0, 255, 0)},
        {"x{CLR:0a0b0c}y", "[", "]", {"[xy]"}, true, true, Colour::fromRgb(10, 11, 12)},
        // Unterminated tags run to the end of the text.
        {"ab{CLR:ff00", "", "", {"ab"}, true, true, Colour::fromRgb(255, 0, 0)},
        {"a{b", "(", ")", {"a", "{b"}, false, false, none},
        // Digit pairs that do not parse give 0, as strtol reads them.
        {"{CLR:zz1g00}x", "", "", {"x"}, true, true, Colour::fromRgb(0, 1, 0)},
        {"{CLR:-10000}x", "", "", {"x"}, true, true, Colour::fromRgb(0, 0, 0)},
        {"{FOO}x", "[", "]", {"{FOO}", "[x]"}, false, false, none},
        {"x{SYM:spade}", "(", ")", {"x", "{SYM:spade}"}, false, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ShownText shown = deriveShownText(c.text, c.prefix, c.suffix);
        EXPECT_EQ(shown.segments, c.segments);
        EXPECT_EQ(shown.singleRun, c.singleRun);
        EXPECT_EQ(shown.hasColour, c.hasColour);
        if (c.hasColour) {
            EXPECT_EQ(shown.colour, c.colour);
        }
    }
}

TEST_F(ItemsMarkupTest, SegmentsMeasureAlikeWithAndWithoutCanvas)
{
    const Font font = FontManager::instance().getFont(8, 74, 90, 90, false, "Test Sans");
    SoftwareCanvas canvas(4, 4);
    canvas.setFont(font);
    struct Case {
        const char* segment;
        Size size;
    };
    // An empty segment has no height either, and tags other than the infinity sign take up no
    // room.
    const Case cases[] = {
        {"abc", {3 * kGlyphWidth8, kGlyphHeight8}},
        {"", {0, 0}},
        {"{SYM:infinite}", {2 * kGlyphWidth8, kGlyphHeight8}},
        {"{CLR:ff0000}", {0, 0}},
        {"{CLR:ff00", {0, 0}},
        {"{SYM:heart}", {0, 0}},
        {"{XYZ}", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        EXPECT_EQ(measureSegment(font, c.segment), c.size);
        EXPECT_EQ(measureSegmentOnDc(canvas, c.segment), c.size);
    }
}

TEST_F(ItemsMarkupTest, OnlyTextAndTheInfinitySignDraw)
{
    const Colour ink = Colour::fromRgb(200, 100, 50);
    for (const char* segment : {"{CLR:ff0000}", "{SYM:heart}", "{XYZ}", "{unterminated"}) {
        SCOPED_TRACE(segment);
        // A new canvas for each segment starts with its pixels at 0, so ink from one cannot be
        // mistaken for another's.
        SoftwareCanvas canvas(30, 15);
        canvas.setTextColour(ink);
        drawSegment(canvas, segment, 0, 0);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(canvas.pixel(x, y), 0u) << x << "," << y;
    }
    SoftwareCanvas canvas(30, 15);
    canvas.setFont(FontManager::instance().getFont(8, 74, 90, 90, false, "Test Sans"));
    canvas.setTextColour(ink);
    drawSegment(canvas, "{SYM:infinite}", 2, 1);
    // The sign is twice a glyph wide; its ink leaves the box's last column.
    EXPECT_EQ(canvas.pixel(2, 2), pixelFromColour(ink));
    EXPECT_EQ(canvas.pixel(2 + 2 * kGlyphWidth8 - 2, 2), pixelFromColour(ink));
    EXPECT_EQ(canvas.pixel(2 + 2 * kGlyphWidth8 - 1, 2), 0u);
    drawSegment(canvas, "7", 20, 1);
    EXPECT_EQ(canvas.pixel(20, 2), pixelFromColour(ink));
}
