#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "platform/DrawingDpi.h"
#include "platform/TextBackend.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/GdiFonts.h"
#include "platform/win32/WicImageDecoder.h"
#include "platform/win32/Win32Displays.h"
#include "platform/win32/Win32Platform.h"
#include "resources/BitmapManager.h"
#include "resources/FontManager.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// The numbers are codes of the client, not GDI constants: the mapping test below pairs family 74
// with FF_SWISS, weight 90 with FW_NORMAL and 92 with FW_BOLD.
Font testFont(bool bold = false)
{
    Font font;
    font.pointSize = 12;
    font.family = 74;
    font.weight = bold ? 92 : 90;
    font.faceName = "Tahoma";
    return font;
}

struct InkSummary {
    int changed = 0;
    int exact = 0;        // pixels of exactly the text colour
    int foreign = 0;      // pixels with a non-zero alpha or a channel the colour does not have
    // Starts inside out, so the first inked pixel sets the left and top edges. Without ink, inkOf
    // ends with a width and height of -(1 << 30), so the bounds mean something only when changed
    // is above 0.
    Rect bounds{1 << 30, 1 << 30, 0, 0};
};

// Text in pure red on black: anti-aliased edges may be darker red, never another hue.
InkSummary inkOf(const Canvas& canvas, uint32_t red)
{
    InkSummary ink;
    int right = 0;
    int bottom = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const uint32_t pixel = canvas.pixels().at(x, y);
            if (pixel == 0)
                continue;
            ++ink.changed;
            ink.exact += pixel == red;
            // The mask keeps alpha, green and blue and drops red: 0x00800000 gives 0 and is a
            // plain darker red, while 0x00800010 leaves 0x10 and counts as foreign.
            ink.foreign += (pixel & 0xFF00FFFF) != 0;
            ink.bounds.x = std::min(ink.bounds.x, x);
            ink.bounds.y = std::min(ink.bounds.y, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    ink.bounds.width = right - ink.bounds.x;
    ink.bounds.height = bottom - ink.bounds.y;
    return ink;
}

class TempFolder {
public:
    TempFolder()
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // GetTempPathA's result ends in a backslash, so the name is appended directly. The process
        // id keeps test processes running at the same time out of each other's folders.
        path_ = std::string(base) + "hud-win32-test-" + std::to_string(GetCurrentProcessId());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Straight RGBA, one uint32_t per pixel as 0xAABBGGRR.
bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgba)
{
    // The last argument is the row length in bytes. On a little-endian machine 0xAABBGGRR lies in
    // memory as R, G, B, A, the order the writer reads. The vector must hold at least width *
    // height pixels.
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

class Win32Resources : public testing::Test {
protected:
    static void SetUpTestSuite() { installWin32Platform(); }
};

} // namespace

TEST_F(Win32Resources, TextIsDrawnInTheColourAskedWithAlphaZero)
{
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "normal");
        GdiCanvas canvas(120, 40);
        ASSERT_TRUE(canvas.isValid());
        canvas.setFont(testFont(bold));
        canvas.setTextColour(Colour::fromRgb(255, 0, 0));
        const Size extent = canvas.textExtent("VPIP 23");
        canvas.drawText("VPIP 23", {5, 4});
        const InkSummary ink = inkOf(canvas, 0x00FF0000);
        EXPECT_GT(ink.changed, 40);
        EXPECT_GT(ink.exact, 0) << "some pixels carry the colour itself";
        EXPECT_EQ(ink.foreign, 0) << "only shades of the text colour, all with alpha 0";
        EXPECT_GE(ink.bounds.x, 5);
        EXPECT_GE(ink.bounds.y, 4);
        EXPECT_LE(ink.bounds.right(), 5 + extent.width + 1);
        EXPECT_LE(ink.bounds.bottom(), 4 + extent.height);
        // The canvas and the text backend agree on the same font.
        EXPECT_EQ(extent, textBackend().measure(testFont(bold), 0, "VPIP 23"));
    }
}

TEST_F(Win32Resources, DrawsTheInfinitySign)
{
    GdiCanvas canvas(40, 40);
    canvas.setFont(testFont());
    canvas.setTextColour(Colour::fromRgb(255, 0, 0));
    const Size extent = canvas.wideCharExtent(u'\u221E');
    EXPECT_GT(extent.width, 0);
    EXPECT_GT(extent.height, 0);
    EXPECT_EQ(extent, textBackend().measureWideChar(testFont(), 0, u'\u221E'));
    canvas.drawWideChar(u'\u221E', {2, 2});
    const InkSummary ink = inkOf(canvas, 0x00FF0000);
    EXPECT_GT(ink.changed, 10);
    EXPECT_EQ(ink.foreign, 0);
    // Wider than high: the sign, not a narrow placeholder box.
    EXPECT_GT(ink.bounds.width, ink.bounds.height);
}

TEST_F(Win32Resources, DrawsOverAnOutsideBottomUpDibAndMixesFillsWithText)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 60;
    info.bmiHeader.biHeight = 30; // bottom-up, as a cover's repaint may make it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    MemoryDc dc(nullptr);
    GdiObject<HBITMAP> dib = createDibSection(dc.get(), info, &bits);
    ASSERT_TRUE(dib);
    SelectedObject selected(dc.get(), dib.get());
    auto* memory = static_cast<uint32_t*>(bits);
    std::fill(memory, memory + 60 * 30, 0u);
    {
        GdiCanvas canvas(dc.get(), PixelView{memory, 60, 30, true});
        canvas.fillRect({0, 0, 60, 30}, Colour::fromRgb(0, 0, 255));
        canvas.setFont(testFont());
        canvas.setTextColour(Colour::fromRgb(255, 255, 0));
        canvas.drawText("88", {2, 2});
        // A fill after text must not be overtaken by GDI's batched text.
        canvas.fillRect({0, 0, 60, 1}, Colour::fromRgb(0, 255, 0));
    }
    EXPECT_EQ(memory[29 * 60], 0x0000FF00u) << "picture row 0 is the last memory row";
    int yellow = 0;
    for (int i = 0; i < 60 * 29; ++i)
        yellow += memory[i] == 0x00FFFF00u;
    EXPECT_GT(yellow, 10);
}

TEST_F(Win32Resources, MapsClientFontCodesToGdiFonts)
{
    const int dpi = GetDeviceCaps(WindowDc(nullptr).get(), LOGPIXELSY);
    struct Case {
        Font font;
        LONG weight;
        BYTE italic;
        BYTE family;
    };
    // Font's fields run point size, family, style, weight, underline, face name. In the third row
    // style 94 gives italic and weight 91 gives FW_LIGHT.
    const Case cases[] = {
        {{8, 70, 90, 90, false, ""}, FW_NORMAL, FALSE, FF_DONTCARE},
        {{9, 74, 93, 92, false, "Tahoma"}, FW_BOLD, TRUE, FF_SWISS},
        {{10, 72, 94, 91, true, "Times New Roman"}, FW_LIGHT, TRUE, FF_ROMAN},
        {{11, 76, 90, 90, false, "Courier New"}, FW_NORMAL, FALSE, FF_MODERN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.faceName);
        const LOGFONTA logFont = logFontFor(c.font);
        // A negative height asks GDI for the character height without internal leading. MulDiv
        // rounds to the nearest whole number: 8 points at 96 DPI is 8 * 96 / 72 = 10.67, so
        // lfHeight is -11.
        EXPECT_EQ(logFont.lfHeight, -MulDiv(c.font.pointSize, dpi, 72));
        EXPECT_EQ(logFont.lfWeight, c.weight);
        EXPECT_EQ(logFont.lfItalic, c.italic);
        EXPECT_EQ(logFont.lfUnderline, c.font.underline ? TRUE : FALSE);
        EXPECT_EQ(logFont.lfPitchAndFamily & 0xF0, c.family);
        EXPECT_EQ(std::string(logFont.lfFaceName), c.font.faceName);
        Font back = c.font;
        // GDI knows only italic, and one fixed-pitch family.
        if (back.style == 94)
            back.style = 93;
        if (back.family == 76)
            back.family = 75;
        EXPECT_EQ(fontFromLogFont(logFont), back) << "the mapping goes back to the same codes";
        // Equal handles mean that one call reused the font made for the other. A new font per call
        // would eat into the process's limited number of GDI handles.
        EXPECT_EQ(gdiFont(c.font), gdiFont(c.font)) << "one GDI font per description";
    }
    const Font gui = textBackend().defaultGuiFont();
    EXPECT_GT(gui.pointSize, 0);
    EXPECT_FALSE(gui.faceName.empty());
}

// Fonts are made for the DPI of the table they are shown over: a 10-point
// statistic has the character height 10 * dpi / 72, whatever the screen's own DPI.
TEST_F(Win32Resources, FontsAreMadeForTheDpiTheyAreShownAt)
{
    const Font font{10, 74, 90, 90, false, "Tahoma"};
    struct Case {
        int dpi;
        LONG characterHeight;
    };
    // 10 * dpi / 72 rounded to the nearest pixel: 13.33 to 13, 16.67 to 17, exactly 20, and 26.67
    // to 27. The DPI values must stay in rising order for the growth check at the end.
    const Case cases[] = {{96, 13}, {120, 17}, {144, 20}, {192, 27}};
    MemoryDc dc(nullptr);
    ASSERT_TRUE(dc);
    for (const Case& c : cases) {
        EXPECT_EQ(logFontFor(font, c.dpi).lfHeight, -c.characterHeight) << c.dpi;
        const HFONT handle = gdiFont(font, c.dpi);
        EXPECT_EQ(gdiFont(font, c.dpi), handle) << c.dpi << ": one GDI font per font and DPI";
        SelectedObject selected(dc.get(), handle);
        TEXTMETRICA metrics{};
        ASSERT_TRUE(GetTextMetricsA(dc.get(), &metrics));
        // Reads the size back from the font GDI actually selected: cell height less internal
        // leading is the quantity a negative lfHeight requests.
        EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, c.characterHeight) << c.dpi << " DPI as made";
    }
    EXPECT_EQ(gdiFont(font, 0), gdiFont(font, systemDpi())) << "0 stands for the system's DPI";

    // Measured through the font cache at each DPI: text grows with it.
    const Font cached = FontManager::instance().getFont(10, 74, 90, 90, false, "Tahoma");
    int lastHeight = 0;
    for (const Case& c : cases) {
        // measureText takes no DPI, so the scope supplies it for this pass; the backend gets the
        // same number as an argument and must agree.
        const DrawingDpi::Scope scope(c.dpi);
        const Size size = FontManager::instance().measureText(cached, "VPIP 23");
        EXPECT_EQ(size, textBackend().measure(cached, c.dpi, "VPIP 23")) << c.dpi;
        EXPECT_GT(size.height, lastHeight) << c.dpi;
        lastHeight = size.height;
    }
}

TEST_F(Win32Resources, FontCacheSumsGdiCharacterWidths)
{
    const Font font = FontManager::instance().getFont(10, 74, 90, 90, false, "Tahoma");
    const Size a = textBackend().measure(font, 0, "a");
    const Size b = textBackend().measure(font, 0, "b");
    // Text is measured as the sum of single character widths, with no kerning between the pair,
    // and the taller character gives the height.
    EXPECT_EQ(FontManager::instance().measureText(font, "ab"), (Size{a.width + b.width, std::max(a.height, b.height)}));
}

TEST_F(Win32Resources, WicDecodesOnlyPngToExactPremultipliedPixels)
{
    TempFolder folder;
    const std::string png = folder.path() + "\\four.png";
    // Premultiplying scales each colour channel by alpha / 255, and the decoded order is
    // 0xAARRGGBB. The last pixel has alpha 0x40, red 0x40, green 0x80 and blue 0xC0: 64 * 64 / 255
    // is 16, 128 * 64 / 255 is 32 and 192 * 64 / 255 is 48, giving 0x40102030. The third pixel has
    // alpha 0, so its green vanishes.
    ASSERT_TRUE(writePng(png, 2, 2, {0xFF0000FF, 0x80FFFFFF, 0x0000FF00, 0x40C08040}));
    // A real BMP under a .png name: WIC can decode this format too, so the decoder has to refuse
    // it by its content.
    const std::string bmp = folder.path() + "\\four.bmp.png";
    const std::vector<uint32_t> opaque(4, 0xFF0000FF);
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 2, 2, 4, opaque.data()) != 0);
    const std::string text = folder.path() + "\\text.png";
    std::ofstream(text) << "no image here";

    WicImageDecoder decoder;
    EXPECT_TRUE(decoder.fileExists(png));
    const auto image = decoder.loadPng(png);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 2);
    ASSERT_EQ(image->height, 2);
    EXPECT_EQ(image->at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->at(1, 0), 0x80808080u);
    EXPECT_EQ(image->at(0, 1), 0x00000000u);
    EXPECT_EQ(image->at(1, 1), 0x40102030u);

    for (const std::string& path : {bmp, text, folder.path() + "\\missing.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(decoder.loadPng(path).has_value());
    }
    EXPECT_FALSE(decoder.fileExists(folder.path() + "\\missing.png"));
    EXPECT_FALSE(decoder.fileExists(folder.path()));
}

TEST_F(Win32Resources, ImageCacheLoadsOnAWorkerThread)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.path() + "\\Data\\Images\\Hud");
    ASSERT_TRUE(writePng(folder.path() + "\\Data\\Images\\Hud\\sheet.png", 4, 4, std::vector<uint32_t>(16, 0xFF00FF00)));
    Settings::setDataDirectory(folder.path());
    Size size;
    // COM, which WIC is built on, is set up per thread, so loading on a fresh thread shows that
    // decoding does not rely on the main thread's setup. The key names a 2 by 3 cut at (1, 1) and
    // an opacity of 50 per cent.
    std::thread worker([&] { size = BitmapManager::instance().getImageSize("Hud/sheet.png|1,1,2,3:50"); });
    worker.join();
    EXPECT_EQ(size, (Size{2, 3}));
    const Bitmap bitmap = BitmapManager::instance().getBitmap("Hud/sheet.png|1,1,2,3:50");
    ASSERT_TRUE(bitmap.isValid());
    // Half of 255 is 127.5, cut to 127 = 0x7F, in alpha and in the premultiplied green alike.
    EXPECT_EQ(bitmap.image()->at(0, 0), 0x7F007F00u);
    BitmapManager::instance().clear();
    Settings::resetForTesting();
}
