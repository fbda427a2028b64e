#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "platform/Canvas.h"
#include "platform/win32/GdiObjects.h"

namespace detail {
// The DIB section of a canvas that makes its own; a base class so that the
// pixels exist before the Canvas base is handed a view of them.
// Declared in the order of creation, so the bitmap is selected out before it
// and the context are deleted.
struct OwnedDib {
    MemoryDc dc;
    GdiObject<HBITMAP> bitmap;
    std::optional<SelectedObject> selectedBitmap;
    uint32_t* bits = nullptr;
};
} // namespace detail

// A canvas over a 32-bit DIB section selected into a memory device context.
// Fills, lines and bitmaps write the pixels directly; text goes through GDI
// (TextOutA, TextOutW for the infinity sign) with a transparent background,
// which leaves alpha 0 in every pixel it touches, as the opacity pass expects.
class GdiCanvas : private detail::OwnedDib, public Canvas {
public:
    // A canvas over a fresh top-down DIB section of its own, every pixel 0.
    GdiCanvas(int width, int height);
    // A canvas over a memory DC that already has a DIB section selected, whose
    // pixels the view describes (the cover's repaint makes its own DIB).
    GdiCanvas(HDC memoryDc, PixelView pixels);
    ~GdiCanvas() override = default;

    HDC dc() const { return dc_; }
    // False when the owned DIB section could not be created; nothing is drawn then.
    bool isValid() const { return dc_ != nullptr && pixels().base != nullptr; }

    Size textExtent(std::string_view text) override;
    Size wideCharExtent(char16_t character) override;
    void drawText(std::string_view text, Point topLeft) override;
    void drawWideChar(char16_t character, Point topLeft) override;

protected:
    void onFontChanged() override;
    void onClipChanged() override;

private:
    void prepareText();

    HDC dc_ = nullptr;
    // Made at the first font: it puts the context's own font back when the
    // canvas goes, whatever fonts were selected since.
    std::optional<SelectedObject> fontSelection_;
};
