#include "platform/win32/GdiObjects.h"

namespace gdiOwners {

bool mayCreate(ResourceKind kind, const char* call)
{
    if (resourceCounts().mayCreate(kind))
        return true;
    // What GDI and USER answer once the process holds all the objects it may.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    resourceCounts().creationFailed(kind, call, ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

// The answers of a system out of objects or memory. Anything else (an owner
// window that is gone, a process that may not be opened, a name that is not
// there) is the caller's failure, which the caller reports.
bool atItsLimits(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: // GDI at its limit often sets no error at all
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NONPAGED_SYSTEM_RESOURCES:
    case ERROR_PAGED_SYSTEM_RESOURCES:
    case ERROR_WORKING_SET_QUOTA:
    case ERROR_PAGEFILE_QUOTA:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_COMMITMENT_LIMIT:
        return true;
    default:
        return false;
    }
}

void failed(ResourceKind kind, const char* call)
{
    const DWORD error = GetLastError();
    if (atItsLimits(error))
        resourceCounts().creationFailed(kind, call, error);
    SetLastError(error);
}

} // namespace gdiOwners

GdiObject<HFONT> createFont(const LOGFONTA& logFont)
{
    if (!gdiOwners::mayCreate(ResourceKind::GdiObject, "CreateFontIndirect"))
        return {};
    return GdiObject<HFONT>::adopt(CreateFontIndirectA(&logFont), "CreateFontIndirect");
}

GdiObject<HBITMAP> createDibSection(HDC dc, const BITMAPINFO& info, void** bits)
{
    *bits = nullptr;
    if (!gdiOwners::mayCreate(ResourceKind::GdiObject, "CreateDIBSection"))
        return {};
    auto bitmap = GdiObject<HBITMAP>::adopt(CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0),
                                            "CreateDIBSection");
    if (!bitmap)
        *bits = nullptr;
    return bitmap;
}

GdiObject<HBRUSH> createSolidBrush(COLORREF colour)
{
    if (!gdiOwners::mayCreate(ResourceKind::GdiObject, "CreateSolidBrush"))
        return {};
    return GdiObject<HBRUSH>::adopt(CreateSolidBrush(colour), "CreateSolidBrush");
}

MemoryDc::MemoryDc(HDC compatibleWith)
{
    if (!gdiOwners::mayCreate(ResourceKind::DeviceContext, "CreateCompatibleDC"))
        return;
    dc_ = CreateCompatibleDC(compatibleWith);
    if (dc_)
        resourceCounts().created(ResourceKind::DeviceContext);
    else
        gdiOwners::failed(ResourceKind::DeviceContext, "CreateCompatibleDC");
}

void MemoryDc::reset()
{
    if (dc_) {
        DeleteDC(dc_);
        resourceCounts().released(ResourceKind::DeviceContext);
    }
    dc_ = nullptr;
}

WindowDc::WindowDc(HWND window) : window_(window)
{
    if (!gdiOwners::mayCreate(ResourceKind::DeviceContext, "GetDC"))
        return;
    dc_ = GetDC(window);
    if (dc_)
        resourceCounts().created(ResourceKind::DeviceContext);
    else
        gdiOwners::failed(ResourceKind::DeviceContext, "GetDC");
}

WindowDc::~WindowDc()
{
    if (dc_) {
        ReleaseDC(window_, dc_);
        resourceCounts().released(ResourceKind::DeviceContext);
    }
}
