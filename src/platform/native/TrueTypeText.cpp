/*
 * Loads one TrueType file through stb_truetype, then measures text and blends it into pixels with
 * it. The backend and the canvas widen narrow text and hand it to a shared face, which turns point
 * size and DPI into a pixel size and takes glyphs from a cache filled on first use. Measuring and
 * drawing add up the same rounded advances, so the pen travels exactly the measured width. Both
 * hold the face's mutex for the whole text, since either may add to the cache.
 */
#include "platform/native/TrueTypeText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/DrawingDpi.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

constexpr int kSystemDpi = 96;

// The narrow text as the client's code page has it: each byte one character.
std::u16string widen(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    // Read as unsigned, so that byte 0xE9 becomes U+00E9; a signed char would be sign-extended to
    // U+FFE9.
    for (unsigned char c : text)
        wide.push_back(static_cast<char16_t>(c));
    return wide;
}

} // namespace

// stb_truetype keeps a pointer to the file's bytes in info instead of copying them, so file must
// stay unchanged for as long as info is used.
struct TrueTypeFace::Impl {
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
};

std::unique_ptr<TrueTypeFace> TrueTypeFace::load(const std::string& path)
{
    auto impl = std::make_unique<Impl>();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    impl->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(impl->file.data(), 0);
    if (impl->file.empty() || offset < 0 || !stbtt_InitFont(&impl->info, impl->file.data(), offset))
        return nullptr;
    return std::unique_ptr<TrueTypeFace>(new TrueTypeFace(std::move(impl)));
}

TrueTypeFace::TrueTypeFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
TrueTypeFace::~TrueTypeFace() = default;

int TrueTypeFace::rasterised() const { return rasterised_; }

// Finds or makes the cache entry for a pixel size. Of the font only the point size counts, so bold
// or another face name shares the entry. The caller must hold mutex_. The reference stays good
// while other sizes are added, as map nodes do not move.
TrueTypeFace::Size_& TrueTypeFace::sizeFor(const Font& font, int dpi)
{
    // The point size on the em square, as GDI sizes a font for a device.
    const int pixels = std::clamp((font.pointSize * (dpi > 0 ? dpi : kSystemDpi) + 36) / 72, 1, 512);
    // The added 36 is half of 72 and rounds to nearest: 8 points at 96 DPI give (768 + 36) / 72 =
    // 11 pixels. A DPI of 0 or less counts as 96.
    auto [found, made] = sizes_.try_emplace(pixels);
    Size_& size = found->second;
    if (made) {
        size.scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixels));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
        // Both parts are rounded up so that the line does not cut the face's extents. The descent
        // is negative below the baseline, hence the sign change; the line gap is left out of the
        // height.
        size.ascent = static_cast<int>(std::ceil(ascent * size.scale));
        size.height = size.ascent + static_cast<int>(std::ceil(-descent * size.scale));
    }
    return size;
}

// Returns the cached glyph, rasterising it on the first request for this size. The caller must
// hold mutex_, and size must come from sizeFor, which sets the scale and ascent used here.
const TrueTypeFace::Glyph& TrueTypeFace::glyph(Size_& size, char16_t character)
{
    auto [found, made] = size.glyphs.try_emplace(character);
    Glyph& glyph = found->second;
    if (!made)
        return glyph;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, character, &advance, &bearing);
    glyph.advance = static_cast<int>(std::lround(advance * size.scale));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, character, size.scale, size.scale, &x0, &y0, &x1, &y1);
    glyph.left = x0;
    // The box is measured from the baseline with y growing downwards, so y0 is usually negative:
    // ascent 11 and y0 -8 put the glyph 3 rows below the text's top.
    glyph.top = size.ascent + y0;
    glyph.width = std::max(x1 - x0, 0);
    glyph.height = std::max(y1 - y0, 0);
    glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
    // A space has an empty box: it keeps its advance and an empty coverage, and is cached like any
    // other glyph.
    if (glyph.width > 0 && glyph.height > 0)
        stbtt_MakeCodepointBitmap(&impl_->info, glyph.coverage.data(), glyph.width, glyph.height, glyph.width,
                                  size.scale, size.scale, character);
    ++rasterised_;
    return glyph;
}

Size TrueTypeFace::measure(const Font& font, int dpi, std::u16string_view text)
{
    if (text.empty())
        return {};
    std::lock_guard lock(mutex_);
    Size_& size = sizeFor(font, dpi);
    int width = 0;
    for (char16_t c : text)
        width += glyph(size, c).advance;
    return {width, size.height};
}

void TrueTypeFace::draw(const PixelView& pixels, const Rect& clip, const Font& font, int dpi,
                        std::u16string_view text, Point topLeft, Colour colour)
{
    std::lock_guard lock(mutex_);
    Size_& size = sizeFor(font, dpi);
    const int red = colour.red(), green = colour.green(), blue = colour.blue();
    int pen = topLeft.x;
    for (char16_t c : text) {
        const Glyph& g = glyph(size, c);
        // The bearing may be negative, which puts ink to the left of the pen.
        const int left = pen + g.left;
        const int top = topLeft.y + g.top;
        // The clip is the only bound on what is written, so it must lie within the pixels.
        const int x0 = std::max(left, clip.x), x1 = std::min(left + g.width, clip.right());
        const int y0 = std::max(top, clip.y), y1 = std::min(top + g.height, clip.bottom());
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = pixels.row(y);
            // Shifted back by left so that the canvas's x indexes the coverage row directly: with
            // left 10, x 12 reads column 2.
            const uint8_t* cover = g.coverage.data() + static_cast<size_t>(y - top) * g.width - left;
            for (int x = x0; x < x1; ++x) {
                const int a = cover[x];
                if (a == 0)
                    continue;
                const uint32_t p = row[x];
                // The 127 rounds to nearest: coverage 128 of 255 over 0 gives (32640 + 127) / 255
                // = 128. Full coverage gives the text colour exactly.
                const auto mix = [a](int under, int over) { return (under * (255 - a) + over * a + 127) / 255; };
                row[x] = static_cast<uint32_t>(mix(static_cast<int>(p >> 16 & 0xFF), red)) << 16 |
                         static_cast<uint32_t>(mix(static_cast<int>(p >> 8 & 0xFF), green)) << 8 |
                         static_cast<uint32_t>(mix(static_cast<int>(p & 0xFF), blue));
            }
        }
        pen += g.advance;
    }
}

Size TrueTypeTextBackend::measure(const Font& font, int dpi, std::string_view text)
{
    return face_.measure(font, dpi, widen(text));
}

Size TrueTypeTextBackend::measureWideChar(const Font& font, int dpi, char16_t character)
{
    return face_.measure(font, dpi, std::u16string_view(&character, 1));
}

Font TrueTypeTextBackend::defaultGuiFont()
{
    Font font;
    font.pointSize = 8;
    font.faceName = "DejaVu Sans";
    return font;
}

Size TrueTypeCanvas::textExtent(std::string_view text) { return face_.measure(font(), fontDpi(), widen(text)); }

Size TrueTypeCanvas::wideCharExtent(char16_t character)
{
    return face_.measure(font(), fontDpi(), std::u16string_view(&character, 1));
}

void TrueTypeCanvas::drawText(std::string_view text, Point topLeft)
{
    face_.draw(pixels(), clip(), font(), fontDpi(), widen(text), topLeft, textColour());
}

void TrueTypeCanvas::drawWideChar(char16_t character, Point topLeft)
{
    face_.draw(pixels(), clip(), font(), fontDpi(), std::u16string_view(&character, 1), topLeft, textColour());
}

// Checks only that the file exists; whether it holds a usable face is for TrueTypeFace::load to
// find out.
std::string defaultTrueTypeFacePath()
{
    const char* const path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return std::filesystem::exists(path) ? path : std::string();
}
