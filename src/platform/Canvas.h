#pragma once

#include <string_view>

#include "core/Geometry.h"
#include "platform/DrawingDpi.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/PixelView.h"

// A drawing surface over a 32-bit pixel buffer, playing the part of a device
// context. Fills, lines and bitmaps are drawn by portable code straight into
// the pixels; text goes through the platform (GDI on Windows, a deterministic
// test font natively). Like GDI, nothing here sets a meaningful alpha byte:
// the renderer's opacity pass over each item's rectangle does that.
class Canvas {
public:
    explicit Canvas(PixelView pixels) : pixels_(pixels), clip_{0, 0, pixels.width, pixels.height} {}
    virtual ~Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    const PixelView& pixels() const { return pixels_; }
    int width() const { return pixels_.width; }
    int height() const { return pixels_.height; }

    // Everything drawn from now on stays inside rect (and the canvas): an item
    // painted alone leaves no pixel outside its own rectangle.
    void setClip(const Rect& rect);
    void clearClip();
    // The canvas itself when no clip is set; empty when the clip lies outside it.
    const Rect& clip() const { return clip_; }

    // Solid fill of rect, clipped (no pen: the toolkit's transparent pen).
    void fillRect(const Rect& rect, Colour colour);
    // A one-pixel line that, like GDI's, does not paint its end point.
    void drawLine(Point from, Point to, Colour colour);
    // Alpha-blends a premultiplied bitmap with its own alpha ("draw with its mask").
    void drawBitmap(const Bitmap& bitmap, Point topLeft);

    // The font is sized for the thread's drawing DPI at the time it is set.
    void setFont(const Font& font)
    {
        font_ = font;
        fontDpi_ = DrawingDpi::current();
        onFontChanged();
    }
    const Font& font() const { return font_; }
    int fontDpi() const { return fontDpi_; }
    void setTextColour(Colour colour) { textColour_ = colour; }
    Colour textColour() const { return textColour_; }

    // Extent of a narrow text in the current font.
    virtual Size textExtent(std::string_view text) = 0;
    // Extent of one UTF-16 character (the infinity sign) in the current font.
    virtual Size wideCharExtent(char16_t character) = 0;
    // Draws text with a transparent background in the current font and text colour.
    virtual void drawText(std::string_view text, Point topLeft) = 0;
    virtual void drawWideChar(char16_t character, Point topLeft) = 0;

protected:
    virtual void onFontChanged() {}
    // Text drawn by the platform keeps to clip() as well.
    virtual void onClipChanged() {}

private:
    PixelView pixels_;
    Rect clip_;
    Font font_;
    int fontDpi_ = DrawingDpi::kSystem;
    Colour textColour_{0};
};
