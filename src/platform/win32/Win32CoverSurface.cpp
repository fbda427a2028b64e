/*
 * Builds a drawing surface in one pass, each step using the handle made before it; the first
 * failure ends the pass with the stage reached and the failed call's error code.
 */
#include "platform/win32/Win32CoverSurface.h"

#include "platform/OverlayPlatform.h"

namespace {

// Call it straight after the failing call, since another system call may overwrite the thread's
// last error.
bool fail(PlatformFailure& failure, const char* call)
{
    failure = {call, static_cast<int>(GetLastError())};
    return false;
}

} // namespace

bool Win32CoverSurface::create(Size size, int& stage, PlatformFailure& failure)
{
    stage = CoverPaintStage::ScreenDc;
    // Local on purpose: the screen context only serves as a model for the two creations below and
    // is released on every return.
    WindowDc screen(nullptr);
    if (!screen)
        return fail(failure, "GetDC");
    stage = CoverPaintStage::MemoryDc;
    memoryDc_ = MemoryDc(screen.get());
    if (!memoryDc_)
        return fail(failure, "CreateCompatibleDC");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = size.height; // positive: rows bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Four bytes per pixel leave rows without padding: 300 by 200 gives 240000.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(size.width) * static_cast<DWORD>(size.height) * 4;
    stage = CoverPaintStage::Bitmap;
    void* bits = nullptr;
    bitmap_ = createDibSection(screen.get(), info, &bits);
    if (!bitmap_ || !bits)
        return fail(failure, "CreateDIBSection");
    stage = CoverPaintStage::Select;
    // A fresh DIB section is zero-filled; each repaint clears its cover's part (KeptSurface).
    selected_.emplace(memoryDc_.get(), bitmap_.get());
    // The view borrows the bitmap's memory, so it is valid only while bitmap_ lives.
    view_ = PixelView{static_cast<uint32_t*>(bits), size.width, size.height, true};
    canvas_ = std::make_unique<GdiCanvas>(memoryDc_.get(), view_);
    return true;
}
