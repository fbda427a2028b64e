#pragma once

#include <cstdint>
#include <vector>

#include "platform/Canvas.h"

namespace detail {
// Owns the pixels of a canvas that has no outside buffer; a base class so that
// the buffer exists before the Canvas base is handed a view of it.
struct OwnedPixels {
    std::vector<uint32_t> storage;
};
} // namespace detail

// A canvas in memory with the deterministic test font (see TestFont.h). Text
// is drawn as GDI draws it: the text colour with alpha 0, background untouched.
class SoftwareCanvas : private detail::OwnedPixels, public Canvas {
public:
    // A canvas over its own width x height buffer, every pixel 0.
    SoftwareCanvas(int width, int height);
    // A canvas over someone else's pixels.
    explicit SoftwareCanvas(PixelView pixels);

    uint32_t pixel(int x, int y) const { return pixels().at(x, y); }

    Size textExtent(std::string_view text) override;
    Size wideCharExtent(char16_t character) override;
    void drawText(std::string_view text, Point topLeft) override;
    void drawWideChar(char16_t character, Point topLeft) override;

private:
    void drawGlyph(Point topLeft, Size box, bool ink);
};
