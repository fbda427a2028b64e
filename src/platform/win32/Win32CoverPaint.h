#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "platform/OverlayPlatform.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/GdiObjects.h"

// The pieces of one cover repaint: the screen context, a memory context with a
// 32-bit DIB section selected into it, and a GDI canvas over its pixels. The
// members are released in the reverse order of creation: the canvas, then the
// bitmap is selected out before it and the memory context are deleted, and the
// screen context goes last.
class Win32CoverPaint : public CoverPaint {
public:
    // stage advances through the creation steps; false and the failed call on failure.
    bool create(Size size, int& stage, PlatformFailure& failure);

    PixelView pixels() override { return view_; }
    Canvas& canvas() override { return *canvas_; }
    HDC screenDc() const { return screenDc_ ? screenDc_->get() : nullptr; }
    HDC memoryDc() const { return memoryDc_.get(); }

private:
    std::optional<WindowDc> screenDc_;
    MemoryDc memoryDc_;
    GdiObject<HBITMAP> bitmap_;
    std::optional<SelectedObject> selected_;
    PixelView view_;
    std::unique_ptr<GdiCanvas> canvas_;
};
