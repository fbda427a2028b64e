/*
 * Turns a marked-up text into a colour and a list of segments, then measures and draws those
 * segments one at a time. deriveShownText does the splitting; the measuring and drawing functions
 * sort each segment through classify, so they agree on which tags take up room. Measuring works
 * either through the font manager, for layout without a canvas, or on a canvas whose font the
 * caller has already set. Nothing here keeps state of its own between calls.
 */
#include "items/TextMarkup.h"

#include <cstdlib>

#include "platform/Canvas.h"
#include "resources/FontManager.h"

namespace {

constexpr std::string_view kColourTag = "{CLR:";

enum class SegmentKind { Plain, Infinity, ColourTag, OtherTag };

SegmentKind classify(std::string_view segment)
{
    if (segment.empty() || segment.front() != '{')
        return SegmentKind::Plain;
    if (isInfinitySegment(segment))
        return SegmentKind::Infinity;
    if (segment.starts_with(kColourTag))
        return SegmentKind::ColourTag;
    return SegmentKind::OtherTag;
}

// What a colour tag segment shows after its "}": nothing for every segment the
// segmentation produces, but measured the same way in case a caller passes more.
std::string_view afterFirstBrace(std::string_view segment)
{
    const size_t close = segment.find('}');
    return close == std::string_view::npos ? std::string_view() : segment.substr(close + 1);
}

int parseHexPair(std::string_view body, size_t at)
{
    // Guards substr, which throws when the start lies past the end; a missing pair counts as 0.
    if (at >= body.size())
        return 0;
    // Copied because strtol needs a terminated string. A lone last digit is read by itself, so "f"
    // gives 15, while "zz" gives 0.
    const std::string pair(body.substr(at, 2));
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    // strtol accepts a sign and blanks; a negative pair is no colour at all.
    return value < 0 || value > 255 ? 0 : static_cast<int>(value);
}

} // namespace

bool isInfinitySegment(std::string_view segment)
{
    return segment.starts_with("{SYM:") && segment.ends_with("infinite}");
}

Colour parseColourTag(std::string_view tagBody)
{
    // For "{CLR:ff8000" the pairs start at 5, 7 and 9 and give 255, 128 and 0.
    const size_t digits = kColourTag.size();
    return Colour::fromRgb(static_cast<uint8_t>(parseHexPair(tagBody, digits)),
                           static_cast<uint8_t>(parseHexPair(tagBody, digits + 2)),
                           static_cast<uint8_t>(parseHexPair(tagBody, digits + 4)));
}

ShownText deriveShownText(const std::string& text, const std::string& prefix, const std::string& suffix)
{
    ShownText shown;
    std::string rest = text;

    // Only the first colour tag counts; later ones stay in as inert tag segments.
    const size_t tag = rest.find(kColourTag);
    if (tag != std::string::npos) {
        const size_t close = rest.find('}', tag);
        const size_t bodyEnd = close == std::string::npos ? rest.size() : close;
        shown.hasColour = true;
        shown.colour = parseColourTag(std::string_view(rest).substr(tag, bodyEnd - tag));
        // Text on both sides of the tag is joined: "AB{CLR:ff0000}12" becomes "AB12", which then
        // counts as a single run.
        rest = rest.substr(0, tag) + (close == std::string::npos ? std::string() : rest.substr(close + 1));
    }

    if (rest.find('{') == std::string::npos) {
        shown.singleRun = true;
        // Pushed even when the text is empty, so a single run has exactly one segment for the
        // caller to take.
        shown.segments.push_back(prefix + rest + suffix);
        return shown;
    }

    size_t at = 0;
    // Each pass moves forward by a whole tag or a non-empty run, so the loop ends. With prefix "<"
    // and suffix ">", "a{SYM:infinite}b" gives "a", "{SYM:infinite}" and "<b>".
    while (at < rest.size()) {
        if (rest[at] == '{') {
            const size_t close = rest.find('}', at);
            const size_t end = close == std::string::npos ? rest.size() : close + 1;
            shown.segments.push_back(rest.substr(at, end - at));
            at = end;
            continue;
        }
        const size_t open = rest.find('{', at);
        if (open == std::string::npos) {
            shown.segments.push_back(prefix + rest.substr(at) + suffix);
            break;
        }
        shown.segments.push_back(rest.substr(at, open - at));
        at = open;
    }
    return shown;
}

Size measureSegment(const Font& font, std::string_view segment)
{
    switch (classify(segment)) {
    case SegmentKind::Plain:
        return FontManager::instance().measureText(font, segment);
    case SegmentKind::Infinity:
        return FontManager::instance().measureWideChar(font, kInfinitySign);
    case SegmentKind::ColourTag: {
        const std::string_view after = afterFirstBrace(segment);
        return after.empty() ? Size{} : FontManager::instance().measureText(font, after);
    }
    case SegmentKind::OtherTag:
        break;
    }
    return Size{};
}

// Must treat each kind as measureSegment does: the text item sizes its background with that one
// and moves its pen with this one.
Size measureSegmentOnDc(Canvas& canvas, std::string_view segment)
{
    switch (classify(segment)) {
    case SegmentKind::Plain:
        return canvas.textExtent(segment);
    case SegmentKind::Infinity:
        return canvas.wideCharExtent(kInfinitySign);
    case SegmentKind::ColourTag: {
        const std::string_view after = afterFirstBrace(segment);
        return after.empty() ? Size{} : canvas.textExtent(after);
    }
    case SegmentKind::OtherTag:
        break;
    }
    return Size{};
}

void drawSegment(Canvas& canvas, std::string_view segment, int x, int y)
{
    switch (classify(segment)) {
    case SegmentKind::Plain:
        canvas.drawText(segment, Point{x, y});
        break;
    case SegmentKind::Infinity:
        canvas.drawWideChar(kInfinitySign, Point{x, y});
        break;
    // deriveShownText has already taken the colour out, and the caller sets it on the canvas
    // before drawing.
    case SegmentKind::ColourTag:
    case SegmentKind::OtherTag:
        break;
    }
}
