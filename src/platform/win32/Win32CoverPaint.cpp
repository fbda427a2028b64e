/*
 * Builds a zeroed 32-bit pixel buffer that GDI calls and direct pixel access share, for one cover
 * repaint. stage is set before each step, so after a failure it tells how far create came, while
 * failure holds the call's name and error code.
 */
#include "platform/win32/Win32CoverPaint.h"

#include <cstring>

namespace {

bool fail(PlatformFailure& failure, const char* call)
{
    failure = {call, static_cast<int>(GetLastError())};
    return false;
}

} // namespace

bool Win32CoverPaint::create(Size size, int& stage, PlatformFailure& failure)
{
    stage = 100;
    screenDc_.emplace(nullptr);
    if (!*screenDc_)
        return fail(failure, "GetDC");
    stage = 101;
    memoryDc_ = MemoryDc(screenDc_->get());
    if (!memoryDc_)
        return fail(failure, "CreateCompatibleDC");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = size.height; // positive: rows bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Also the byte count cleared below: 300 x 200 gives 240,000.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(size.width) * static_cast<DWORD>(size.height) * 4;
    stage = 102;
    void* bits = nullptr;
    bitmap_ = GdiObject<HBITMAP>(CreateDIBSection(screenDc_->get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || !bits)
        return fail(failure, "CreateDIBSection");
    stage = 103;
    // Until the bitmap is selected, drawing through the memory context would not reach these
    // pixels.
    selected_.emplace(memoryDc_.get(), bitmap_.get());
    std::memset(bits, 0, info.bmiHeader.biSizeImage);
    view_ = PixelView{static_cast<uint32_t*>(bits), size.width, size.height, true};
    canvas_ = std::make_unique<GdiCanvas>(memoryDc_.get(), view_);
    return true;
}
