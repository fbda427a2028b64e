#pragma once

#include <string_view>

#include "core/Geometry.h"
#include "platform/Font.h"

// The deterministic font of the native build, so that layout in tests can be
// worked out by hand. Every character is a box of the same advance:
//   height = pointSize * 4 / 3 (rounded, at least 1, at most kMaxGlyphHeight), as at 96 dots per inch;
//   width  = height / 2 (at least 1), plus 1 when bold, plus 1 when italic or slant;
//   the infinity sign is twice as wide.
// A glyph's ink is its box without its last column and without its first and
// last rows; a space has no ink. Underlined text also inks the last row of
// every box, space included. Text has no kerning: a text is as wide as the sum
// of its characters and as high as one box (an empty text is 0 x 0).
namespace TestFont {

// The tallest box; larger point sizes give this one.
constexpr int kMaxGlyphHeight = 4096;
constexpr int kSystemDpi = 96;

Size glyphSize(const Font& font, int dpi = 0);
Size infinitySize(const Font& font, int dpi = 0);
Size textSize(const Font& font, int dpi, std::string_view text);
inline Size textSize(const Font& font, std::string_view text) { return textSize(font, 0, text); }

// The font the native platform reports as the system's default GUI font.
Font defaultGuiFont();

} // namespace TestFont
