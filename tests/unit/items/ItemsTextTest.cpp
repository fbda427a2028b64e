/*
 * Checks how a text item measures, formats and draws its text, with sizes that follow from the
 * fixed 5 x 11 test glyphs. Apart from the font test, items come from textItem, whose constructor
 * takes the text as it stands; a later setText formats numbers, adds range colours or switches to
 * an image. Both routes leave a measured size behind, and the drawing checks read single pixels of
 * a SoftwareCanvas to see where background, glyphs and image lie.
 */
#include "items/ItemsTestSupport.h"

#include <cstring>

#include "items/TableItemServerText.h"
#include "platform/native/SoftwareCanvas.h"

namespace {

const Colour kGreen = Colour::fromRgb(0, 255, 0);
const Colour kRed = Colour::fromRgb(255, 0, 0);
const Colour kWhite = Colour::fromRgb(255, 255, 255);
const Colour kBlue = Colour::fromRgb(0, 0, 255);

Array<ColourRange> rangesOf(std::initializer_list<ColourRange> list)
{
    Array<ColourRange> ranges;
    for (const ColourRange& range : list)
        ranges.add(range);
    return ranges;
}

// With decimals at -1 the text is left unformatted. The tests below rely on the fixed values here:
// white ink, blue background and position (30, 40).
SharedPtr<TableItemServerText> textItem(const std::string& text, const std::string& prefix = "",
                                        const std::string& suffix = "", int decimals = -1,
                                        Array<ColourRange> ranges = Array<ColourRange>())
{
    return makeShared<TableItemServerText>(4, "stat", text, kWhite, kBlue, kFont8, 30, 40, prefix, suffix, decimals,
                                           0, ranges);
}

// An infinity sign is as wide as two glyphs, and the margin adds 2 each way: textSize(2, 1) is (2
// + 2) * 5 + 2 = 22 wide and 13 high. Empty text has no line height, so it measures {2, 2} and not
// textSize(0).
Size textSize(int glyphs, int infinities = 0)
{
    return {(glyphs + 2 * infinities) * kGlyphWidth8 + 2, kGlyphHeight8 + 2};
}

} // namespace

class ItemsTextTest : public ItemsTest {};

TEST_F(ItemsTextTest, FontDescriptionNeedsSixFields)
{
    const Font font = TableItemServerText::parseFontDescription("10,74,Arial,93,92,true");
    EXPECT_EQ(font, (Font{10, 74, 93, 92, true, "Arial"}));
    EXPECT_FALSE(TableItemServerText::parseFontDescription("10,74,Arial,93,92,TRUE").underline);
    // A number that does not parse falls back to the toolkit's defaults.
    EXPECT_EQ(TableItemServerText::parseFontDescription("x,74,Arial,y,90,false").pointSize, 8);

    struct Case {
        const char* description;
        const char* message;
    };
    // The messages also fix the order in which fields are read: with two fields index 2 fails
    // first, with three index 5 fails before 3 and 4 are tried. An empty field is dropped in the
    // split, so the second row counts five. The empty description must throw too, but its message
    // is left open.
    const Case cases[] = {
        {"8,74,Arial", "Trying to access an index outsize of array (5 when array is only 3)"},
        {"8,74,,90,90,false", "Trying to access an index outsize of array (5 when array is only 5)"},
        {"8,74", "Trying to access an index outsize of array (2 when array is only 2)"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            TableItemServerText item(1, "n", "t", kWhite, kBlue, c.description, 0, 0, "", "", -1, 0,
                                     Array<ColourRange>());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            if (c.message) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
    EXPECT_NE(logText().find("[Array (Error)]"), std::string::npos);
}

TEST_F(ItemsTextTest, SizeIsTheShownTextPlusMargin)
{
    struct Case {
        const char* text;
        const char* prefix;
        const char* suffix;
        Size size;
    };
    // Prefix and suffix go round the text that follows the infinity sign. "{SYM:infinite}%" shows
    // the sign and then "(%)", hence three glyphs, while "12{SYM:infinite}" has nothing after the
    // sign and shows no brackets. Colour tags and unknown tags take no width.
    const Case cases[] = {
        {"23", "(", ")", textSize(4)},
        {"", "", "", {2, 2}},
        {"{CLR:ff0000}45", "", "", textSize(2)},
        {"12{SYM:infinite}", "(", ")", textSize(2, 1)},
        {"{SYM:infinite}%", "(", ")", textSize(3, 1)},
        {"{SYM:infinite}", "(", ")", textSize(0, 1)},
        {"a{FOO}b", "", "", textSize(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto item = textItem(c.text, c.prefix, c.suffix);
        EXPECT_EQ(item->getSize(), c.size);
        EXPECT_EQ(item->getTextExtent(), c.size);
        EXPECT_EQ(item->getPosition(), (Point{30, 40}));
        EXPECT_EQ(item->getText(), c.text); // the constructor never re-formats
    }
}

TEST_F(ItemsTextTest, SetTextFormatsNumbersAndAppliesRanges)
{
    const Array<ColourRange> lowHigh = rangesOf({{0, 10, int32_t(kGreen.value)}, {10, 20, int32_t(kRed.value)}});
    const Array<ColourRange> overlapping = rangesOf({{0, 20, int32_t(kGreen.value)}, {10, 20, int32_t(kRed.value)}});
    struct Case {
        const char* text;
        int decimals;
        Array<ColourRange> ranges;
        const char* shown;
    };
    // From 0 decimals up, a text that parses as a number loses its commas and is rounded, and tags
    // before it are kept. Text that is no number, such as "12x", passes unchanged and uncoloured;
    // a number outside the ranges, such as 25, gets no colour.
    const Case cases[] = {
        {"1,234.5", 1, {}, "1234.5"},
        {"1,234.5", 0, {}, "1235"}, // an exact half rounds up
        {"2.5", 0, {}, "3"},
        {"1,234.5", -1, {}, "1,234.5"},
        {"1,234.5", -7, {}, "1,234.5"}, // below -1 is the same as -1
        {"{SYM:infinite}12.345", 1, {}, "{SYM:infinite}12.3"},
        {"{CLR:0000ff}VPIP }7", 2, {}, "{CLR:0000ff}VPIP }7.00"},
        {"fold", 2, lowHigh, "fold"},
        {"", 2, lowHigh, ""},
        {"12x", 0, lowHigh, "12x"},
        {"10", 0, lowHigh, "{CLR:ff0000}10"}, // just above the first range's high bound
        {"9.5", 1, lowHigh, "{CLR:00ff00}9.5"},
        {"15", 0, overlapping, "{CLR:00ff00}15"}, // the first matching range wins
        {"25", 0, lowHigh, "25"},
        {"-3", 0, lowHigh, "-3"},
        {"{CLR:0000ff}15", 0, lowHigh, "{CLR:ff0000}{CLR:0000ff}15"}, // the range colour comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " decimals " + std::to_string(c.decimals));
        const auto item = textItem("old", "", "", c.decimals, c.ranges);
        item->setText(c.text);
        EXPECT_EQ(item->getText(), c.shown);
    }

    const auto huge = textItem("old", "", "", 100000);
    EXPECT_EQ(huge->getDecimals(), TableItemServerText::kMaxDecimals);
    huge->setText("1");
    // The size is "1." plus kMaxDecimals digits, so the clamp on 100000 reaches the output. The
    // tenth decimal is 1: the printed value lies about 1e-10 above the number in the text.
    EXPECT_EQ(huge->getText().size(), 2u + TableItemServerText::kMaxDecimals);
    EXPECT_EQ(huge->getText().substr(0, 12), "1.0000000001");
}

TEST_F(ItemsTextTest, MeasurementIsCachedUntilTheTextChanges)
{
    const auto item = textItem("12");
    // A size that no measurement would give serves as a marker: while it survives calculate(),
    // nothing was measured again. Colours do not affect the extent, but setText measures at once,
    // without a call to calculate().
    item->setSize(1, 1);
    item->calculate();
    EXPECT_EQ(item->getSize(), (Size{1, 1})); // measured once, not again
    item->setFore(kRed);
    item->setBack(kGreen);
    item->calculate();
    EXPECT_EQ(item->getSize(), (Size{1, 1}));
    item->setText("1234");
    EXPECT_EQ(item->getSize(), textSize(4));
}

TEST_F(ItemsTextTest, ImageFormShowsAnImageInsteadOfText)
{
    addImage("/Data/Images/chip.png", solidImage(30, 20, kRed));
    struct Case {
        const char* text;
        const char* path;
        Size extent;
    };
    // The extent is the image size plus 4 each way, so 30 x 20 gives {34, 24}. An image that
    // cannot be loaded counts as 0 x 0 and leaves {4, 4}.
    const Case cases[] = {
        {"{IMG:chip.png}", "chip.png", {34, 24}},
        {"{IMG:chip.png:50}", "chip.png", {34, 24}}, // the opacity suffix is dropped
        {"{IMG:missing.png}", "missing.png", {4, 4}},
        {"{IMG:}", "", {4, 4}},
        {"{IMG:", "", {4, 4}}, // too short to hold a path
        {"{IMG", "", {2, 2}}, // not the image form: an unknown tag, measured as nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // This text is 42 wide, so a size left over from it cannot pass for an expected extent.
        const auto item = textItem("12345678", "", "", 2);
        item->setText(c.text);
        EXPECT_EQ(item->getImagePath(), c.path);
        EXPECT_EQ(item->getTextExtent(), c.extent);
        EXPECT_EQ(item->getSize(), c.extent); // the item's size follows the image too
        item->calculate();
        EXPECT_EQ(item->getSize(), c.extent);
    }

    const auto item = textItem("x");
    item->setText("{IMG:chip.png}");
    SoftwareCanvas canvas(50, 40);
    // The cell size passed is 0 x 0, yet the background fills the measured 34 x 24, from (5, 5) to
    // (38, 28). The image covers (4, 6) to (33, 25) and so sticks out one column to the left.
    item->draw(canvas, 5, 5, 0, 0, 0);
    EXPECT_EQ(canvas.pixel(5, 5), pixelFromColour(kBlue));     // background, above the image
    EXPECT_EQ(canvas.pixel(4, 6), 0xFF000000u | pixelFromColour(kRed)); // the image at (x - 1, y + 1)
    EXPECT_EQ(canvas.pixel(33, 25), 0xFF000000u | pixelFromColour(kRed));
    EXPECT_EQ(canvas.pixel(38, 28), pixelFromColour(kBlue)); // last background pixel
    EXPECT_EQ(canvas.pixel(39, 28), 0u);

    // A text after an image is text again.
    item->setText("7");
    EXPECT_EQ(item->getImagePath(), "");
    EXPECT_EQ(item->getSize(), textSize(1));
}

TEST_F(ItemsTextTest, DrawPaintsBackgroundAndColouredSegments)
{
    struct Case {
        const char* text;
        const char* prefix;
        // Expected ink colour at the first pixel of each glyph box ('.' = no ink, '8' = the
        // right half of an infinity sign), from x + 1.
        const char* glyphs;
        // Needs one entry per character of glyphs, since the loop indexes it by glyph. Only the
        // colour is compared, not the glyph's shape.
        std::vector<Colour> colours;
    };
    // The first colour tag holds for the whole text, so the b in the third row stays green. The
    // last row shows the prefix after the sign; in the fourth nothing follows the sign and the
    // prefix is left out.
    const Case cases[] = {
        {"7", "", "7", {kWhite}},
        {"{CLR:ff0000}45", "", "45", {kRed, kRed}},
        {"{CLR:00ff00}a{CLR:ff0000}b", "", "ab", {kGreen, kGreen}},
        {"1{SYM:infinite}", "(", "188", {kWhite, kWhite, kWhite}},
        {"{SYM:infinite}2", "(", "88(2", {kWhite, kWhite, kWhite, kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto item = textItem(c.text, c.prefix, "");
        const Size size = item->getSize();
        SoftwareCanvas canvas(60, 20);
        item->draw(canvas, 2, 3, size.width, size.height, 0);
        EXPECT_EQ(canvas.pixel(2, 3), pixelFromColour(kBlue));
        EXPECT_EQ(canvas.pixel(2 + size.width - 1, 3 + size.height - 1), pixelFromColour(kBlue));
        EXPECT_EQ(canvas.pixel(2 + size.width, 3), 0u);
        EXPECT_EQ(static_cast<int>(strlen(c.glyphs)) * kGlyphWidth8 + 2, size.width);
        for (size_t i = 0; i < strlen(c.glyphs); ++i) {
            // Ink starts one row into the glyph box, which starts at (x + 1, y + 1).
            const uint32_t pixel = canvas.pixel(3 + static_cast<int>(i) * kGlyphWidth8, 5);
            EXPECT_EQ(pixel, pixelFromColour(c.colours[i])) << "glyph " << i;
        }
    }
}
