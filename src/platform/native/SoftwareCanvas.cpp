/*
 * Draws text into a 32-bit pixel buffer as filled rectangles, taking each size from TestFont so
 * that measured extents and drawn boxes agree. Both text calls end in drawGlyph, which paints one
 * box in the current text colour.
 */
#include "platform/native/SoftwareCanvas.h"

#include <algorithm>

#include "platform/native/TestFont.h"

namespace {

PixelView viewOf(std::vector<uint32_t>& storage, int width, int height)
{
    // Negative sides become 0 before the multiplication, where a conversion to size_t would turn
    // them into a huge allocation.
    width = std::max(width, 0);
    height = std::max(height, 0);
    storage.assign(static_cast<size_t>(width) * height, 0);
    return PixelView{storage.data(), width, height, false};
}

} // namespace

SoftwareCanvas::SoftwareCanvas(int width, int height)
    : Canvas(viewOf(storage, width, height))
{
}

SoftwareCanvas::SoftwareCanvas(PixelView pixels) : Canvas(pixels) {}

Size SoftwareCanvas::textExtent(std::string_view text) { return TestFont::textSize(font(), fontDpi(), text); }

Size SoftwareCanvas::wideCharExtent(char16_t character)
{
    return character == u'\u221E' ? TestFont::infinitySize(font(), fontDpi()) : TestFont::glyphSize(font(), fontDpi());
}

void SoftwareCanvas::drawText(std::string_view text, Point topLeft)
{
    const Size box = TestFont::glyphSize(font(), fontDpi());
    for (char character : text) {
        drawGlyph(topLeft, box, character != ' ');
        topLeft.x += box.width;
    }
}

void SoftwareCanvas::drawWideChar(char16_t character, Point topLeft)
{
    drawGlyph(topLeft, wideCharExtent(character), character != u' ');
}

void SoftwareCanvas::drawGlyph(Point topLeft, Size box, bool ink)
{
    // A plain 12 pt glyph at 96 DPI is 8 x 16, so its ink is 7 x 14.
    if (ink)
        fillRect(Rect{topLeft.x, topLeft.y + 1, box.width - 1, box.height - 2}, textColour());
    if (font().underline)
        fillRect(Rect{topLeft.x, topLeft.y + box.height - 1, box.width, 1}, textColour());
}
