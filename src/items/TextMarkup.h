#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "platform/Font.h"

class Canvas;

// The one-line markup of item texts: "{CLR:rrggbb}" colours the text, "{SYM:infinite}"
// draws the infinity sign, "{IMG:path}" as the whole text shows an image (handled by
// the text item itself). Nothing else is special.
//
// Cases the markup leaves open, decided here:
// - A tag that starts with "{" and is neither a colour tag nor the infinity symbol (an
//   unknown symbol name, an unknown keyword) measures 0 x 0 and draws nothing, so a
//   client typo never shifts the text after it.
// - A "{CLR:" with no "}" after it runs to the end of the text: everything from it on
//   is hidden, and whatever colour digits it has still colour the text. The tooltip
//   form (TableItemServer::stripMarkup) drops the same part, so both agree.

inline constexpr char16_t kInfinitySign = u'\u221E';

// The segments of a text as drawn: a tag runs from "{" to its first "}" (or to the
// end), a plain run holds no "{". The prefix and suffix surround the final plain run.
struct ShownText {
    std::vector<std::string> segments;
    // The text had no tag left after its first colour tag: one plain run, drawn in one call.
    bool singleRun = false;
    bool hasColour = false;
    Colour colour;
};

ShownText deriveShownText(const std::string& text, const std::string& prefix, const std::string& suffix);

// The colour of a colour tag body ("{CLR:" plus up to six hexadecimal digits); pairs
// that do not parse, or are missing, give 0.
Colour parseColourTag(std::string_view tagBody);

bool isInfinitySegment(std::string_view segment);

// Extent of one segment in a cached font, through the font manager (no canvas needed).
Size measureSegment(const Font& font, std::string_view segment);
// Extent of one segment in the canvas's current font.
Size measureSegmentOnDc(Canvas& canvas, std::string_view segment);
// Draws one segment at (x, y) in the canvas's font and text colour; tags draw nothing
// except the infinity sign.
void drawSegment(Canvas& canvas, std::string_view segment, int x, int y);
