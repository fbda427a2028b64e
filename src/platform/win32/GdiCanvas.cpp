/*
 * Lets GDI text and direct pixel writes share one 32-bit bitmap. The sized constructor builds the
 * bitmap and its memory context, the other draws through a context and pixels it is given. Font
 * and clip changes are passed on to the context as they happen, while colour and background mode
 * are set before each text. Each drawing call ends with a GDI flush.
 */
#include "platform/win32/GdiCanvas.h"

#include <algorithm>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/win32/GdiFonts.h"

namespace {

PixelView makeDib(detail::OwnedDib& dib, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    dib.dc = MemoryDc(nullptr);
    // An empty canvas still gets its context, since measuring text needs only that.
    if (!dib.dc || width == 0 || height == 0)
        return PixelView{};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib.bitmap = createDibSection(dib.dc.get(), info, &bits);
    if (!dib.bitmap || !bits) {
        // The owner said so in the log, once for the whole episode of failures.
        dib.bitmap.reset();
        return PixelView{};
    }
    dib.bits = static_cast<uint32_t*>(bits);
    std::fill(dib.bits, dib.bits + static_cast<size_t>(width) * height, 0u);
    // Selected into the context so that GDI draws into the same memory the returned view points
    // to.
    dib.selectedBitmap.emplace(dib.dc.get(), dib.bitmap.get());
    return PixelView{dib.bits, width, height, false};
}

} // namespace

// makeDib fills the OwnedDib part while Canvas is being initialised, so OwnedDib must come before
// Canvas among the bases.
GdiCanvas::GdiCanvas(int width, int height) : Canvas(makeDib(*this, width, height)), dc_(OwnedDib::dc.get())
{
    onFontChanged();
}

GdiCanvas::GdiCanvas(HDC memoryDc, PixelView pixels) : Canvas(pixels), dc_(memoryDc) { onFontChanged(); }

void GdiCanvas::onFontChanged()
{
    if (!dc_)
        return;
    const auto handle = gdiFont(font(), fontDpi());
    if (!handle)
        return;
    // Only the first font makes a selection object; later fonts replace it in the context
    // directly.
    if (fontSelection_)
        SelectObject(dc_, handle);
    else
        fontSelection_.emplace(dc_, handle);
}

void GdiCanvas::onClipChanged()
{
    if (!dc_)
        return;
    // The context's clip is reset, then narrowed to the canvas's: text keeps to what the fills keep to.
    SelectClipRgn(dc_, nullptr);
    const Rect& area = clip();
    // IntersectClipRect can only narrow: without the reset, a clip widened from 10 to 20 columns
    // would stay at 10.
    if (area != Rect{0, 0, width(), height()})
        IntersectClipRect(dc_, area.x, area.y, area.right(), area.bottom());
}

void GdiCanvas::prepareText()
{
    SetBkMode(dc_, TRANSPARENT);
    // The mask clears the high byte, which in a COLORREF would select a palette form instead of
    // plain RGB.
    SetTextColor(dc_, static_cast<COLORREF>(textColour().value & 0xFFFFFF));
}

Size GdiCanvas::textExtent(std::string_view text)
{
    SIZE size{};
    // No context, an empty text and a failed call all measure 0 x 0.
    if (!dc_ || text.empty() || !GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size))
        return Size{};
    return Size{size.cx, size.cy};
}

Size GdiCanvas::wideCharExtent(char16_t character)
{
    const wchar_t wide = static_cast<wchar_t>(character);
    SIZE size{};
    if (!dc_ || !GetTextExtentPoint32W(dc_, &wide, 1, &size))
        return Size{};
    return Size{size.cx, size.cy};
}

void GdiCanvas::drawText(std::string_view text, Point topLeft)
{
    if (!isValid() || text.empty())
        return;
    prepareText();
    TextOutA(dc_, topLeft.x, topLeft.y, text.data(), static_cast<int>(text.size()));
    // The next fill or bitmap writes the pixels directly: GDI's batch must land first.
    GdiFlush();
}

void GdiCanvas::drawWideChar(char16_t character, Point topLeft)
{
    if (!isValid())
        return;
    const wchar_t wide = static_cast<wchar_t>(character);
    prepareText();
    TextOutW(dc_, topLeft.x, topLeft.y, &wide, 1);
    // Flushed for the same reason as in drawText.
    GdiFlush();
}
