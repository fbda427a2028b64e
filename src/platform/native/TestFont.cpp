#include "platform/native/TestFont.h"

#include <algorithm>
#include <cstdint>

namespace TestFont {

Size glyphSize(const Font& font, int dpi)
{
    if (dpi <= 0)
        dpi = kSystemDpi;
    // Client font sizes are not bounded; the box is kept to what a screen can show,
    // as the platform's font mapping keeps real glyphs. Rounded as MulDiv rounds.
    const int64_t scaled = (static_cast<int64_t>(font.pointSize) * dpi * 2 + 72) / 144;
    const int height = static_cast<int>(std::clamp<int64_t>(scaled, 1, kMaxGlyphHeight));
    int width = std::max(1, height / 2);
    if (font.weight == 92)
        ++width;
    if (font.style == 93 || font.style == 94)
        ++width;
    return Size{width, height};
}

Size infinitySize(const Font& font, int dpi)
{
    const Size glyph = glyphSize(font, dpi);
    return Size{glyph.width * 2, glyph.height};
}

Size textSize(const Font& font, int dpi, std::string_view text)
{
    if (text.empty())
        return Size{};
    const Size glyph = glyphSize(font, dpi);
    return Size{glyph.width * static_cast<int>(text.size()), glyph.height};
}

Font defaultGuiFont()
{
    Font font;
    font.pointSize = 8;
    font.faceName = "Test Sans";
    return font;
}

} // namespace TestFont
