#pragma once

#include <windows.h>

#include <utility>

#include "core/ResourceCounts.h"

// Owners for GDI handles and device contexts, one per way of releasing them,
// so that no path forgets a release or releases twice. They are the only way
// the program makes these handles (scripts/check-raw-handles.py names any raw
// creation call elsewhere): each counts what it holds in resourceCounts(), and
// each creation can be refused there, failing as the system does at its limit.

namespace gdiOwners {
// Whether a handle of the kind may be made now; when not, the failure is
// reported and the last error set as the system's refusal would.
bool mayCreate(ResourceKind kind, const char* call);
// A creation call that returned nothing: reported with the system's error,
// which is left in place for the caller.
void failed(ResourceKind kind, const char* call);
} // namespace gdiOwners

// A pen, brush, font, bitmap or region: DeleteObject.
template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset()
    {
        if (handle_) {
            DeleteObject(handle_);
            resourceCounts().released(ResourceKind::GdiObject);
        }
        handle_ = nullptr;
    }

    // Takes a handle the system just made (the creation functions below).
    static GdiObject adopt(Handle handle, const char* call)
    {
        GdiObject owner;
        if (handle) {
            owner.handle_ = handle;
            resourceCounts().created(ResourceKind::GdiObject);
        } else {
            gdiOwners::failed(ResourceKind::GdiObject, call);
        }
        return owner;
    }

private:
    Handle handle_ = nullptr;
};

GdiObject<HFONT> createFont(const LOGFONTA& logFont);
// A 32-bit DIB section; bits receives its pixels (null on failure).
GdiObject<HBITMAP> createDibSection(HDC dc, const BITMAPINFO& info, void** bits);
GdiObject<HBRUSH> createSolidBrush(COLORREF colour);

// A memory device context from CreateCompatibleDC: DeleteDC.
class MemoryDc {
public:
    MemoryDc() = default;
    explicit MemoryDc(HDC compatibleWith);
    ~MemoryDc() { reset(); }
    MemoryDc(MemoryDc&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
    MemoryDc& operator=(MemoryDc&& other) noexcept
    {
        if (this != &other) {
            reset();
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    void reset();

    HDC dc_ = nullptr;
};

// A window's or the screen's device context from GetDC: ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window);
    ~WindowDc();
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_ = nullptr;
};

// Selects an object into a device context for a scope and puts the previous one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject()
    {
        if (previous_ && previous_ != HGDI_ERROR)
            SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
