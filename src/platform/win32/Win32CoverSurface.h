#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "platform/KeptSurface.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/GdiObjects.h"

// The covers' kept painting surface: a memory context with a 32-bit bottom-up
// DIB section selected into it, and a GDI canvas over its pixels. Made only
// when the surface must grow or was discarded; the screen context is needed
// only while making it. The members are released in the reverse order of
// creation: the canvas, then the bitmap is selected out before it and the
// memory context are deleted.
class Win32CoverSurface : public PaintSurface {
public:
    // stage advances through the creation steps; false and the failed call on failure.
    bool create(Size size, int& stage, PlatformFailure& failure);

    PixelView pixels() override { return view_; }
    Canvas& canvas() override { return *canvas_; }
    HDC memoryDc() const { return memoryDc_.get(); }

private:
    MemoryDc memoryDc_;
    GdiObject<HBITMAP> bitmap_;
    std::optional<SelectedObject> selected_;
    PixelView view_;
    std::unique_ptr<GdiCanvas> canvas_;
};
