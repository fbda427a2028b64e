/*
 * Measures and draws digits with an installed TrueType face, then reads the pixels back to check
 * size, blending, clipping and glyph reuse. Without such a face the test is skipped.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/native/TrueTypeText.h"

// The benchmarks' real glyphs: measured as drawn, anti-aliased, kept inside the clip.
TEST(TrueTypeTextTest, GlyphsAreMeasuredAsDrawnBlendedByCoverageAndKeptInsideTheClip)
{
    const std::string path = defaultTrueTypeFacePath();
    if (path.empty())
        GTEST_SKIP() << "no TrueType face installed (fonts-dejavu-core)";
    const auto face = TrueTypeFace::load(path);
    ASSERT_TRUE(face);
    Font font;
    font.pointSize = 9;
    const Size one = face->measure(font, 96, u"8");
    const Size three = face->measure(font, 96, u"888");
    // At 96 DPI 9 points make 12 pixels, and a digit is expected to be narrower than that.
    EXPECT_GT(one.width, 3);
    EXPECT_LT(one.width, 12);
    EXPECT_EQ(three.width, 3 * one.width) << "no kerning between equal digits";
    EXPECT_GT(face->measure(font, 144, u"8").height, one.height) << "a higher DPI draws larger";

    SoftwareCanvas plain(40, 20);
    TrueTypeCanvas canvas(plain.pixels(), *face);
    canvas.fillRect({0, 0, 40, 20}, Colour{0x000000});
    canvas.setFont(font);
    canvas.setTextColour(Colour{0xFFFFFF});
    // The clip covers the left half of the canvas; from x = 20 on, the black fill must stay
    // untouched.
    canvas.setClip({0, 0, 20, 20});
    canvas.drawText("888", {2, 2});
    std::set<uint32_t> values;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = canvas.pixels().at(x, y);
            EXPECT_EQ(p >> 24, 0u) << "text leaves alpha 0, as GDI's does";
            if (x >= 20) {
                EXPECT_EQ(p, 0u) << "outside the clip at " << x << "," << y;
            }
            values.insert(p);
        }
    EXPECT_GT(values.size(), 4u) << "edges blend: more than ink and background";
    EXPECT_EQ(canvas.textExtent("888"), three);
    // Taken after the first drawing, so the same text drawn again must add nothing to the count.
    const int rasterised = face->rasterised();
    canvas.drawText("888", {2, 2});
    EXPECT_EQ(face->rasterised(), rasterised) << "a glyph is rasterised once per size";
}
