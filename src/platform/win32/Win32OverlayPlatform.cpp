#include "platform/win32/Win32OverlayPlatform.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>

#include "core/Format.h"
#include "core/Log.h"
#include "core/ThreadIdentity.h"
#include "platform/win32/OverlayWindowClasses.h"
#include "platform/win32/DesktopSession.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/ManagedStacking.h"
#include "platform/KeptSurface.h"
#include "platform/win32/Win32CoverSurface.h"
#include "platform/win32/Win32Displays.h"

namespace {

HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }

// The portable code decides the flags of every window-position call in the system's own values.
static_assert(WindowPosFlag::NoSize == SWP_NOSIZE && WindowPosFlag::NoMove == SWP_NOMOVE &&
              WindowPosFlag::NoZOrder == SWP_NOZORDER && WindowPosFlag::NoActivate == SWP_NOACTIVATE &&
              WindowPosFlag::ShowWindow == SWP_SHOWWINDOW && WindowPosFlag::HideWindow == SWP_HIDEWINDOW &&
              WindowPosFlag::NoOwnerZOrder == SWP_NOOWNERZORDER &&
              WindowPosFlag::AsyncWindowPos == SWP_ASYNCWINDOWPOS);

bool isTopmost(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// A window call that failed leaves its window without that piece (no timer,
// no link, not moved, not closed): said once per failure, with the error.
// The error is read first, before anything else can change it.
void reportFailure(const char* call, WindowHandle window)
{
    const unsigned long error = GetLastError();
    writeLog("WindowUpdaterServer (Error)", formatText("%s failed for window 0x%08x (GetLastError: %lu)", call,
                                                       static_cast<unsigned>(window), error));
}

using UpdateLayeredWindowFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                                   DWORD);
using UpdateLayeredWindowIndirectFunction = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);

template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    // Through void* so the compiler accepts the change of function type.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class Win32OverlayPlatform final : public OverlayPlatform {
public:
    bool isWindow(WindowHandle window) override { return IsWindow(toHwnd(window)) != FALSE; }
    bool isIconic(WindowHandle window) override { return IsIconic(toHwnd(window)) != FALSE; }

    bool readTableClient(WindowHandle window, TableState& state) override
    {
        // Two trips to the system for another process's window (GetWindowInfo
        // takes five); a window that is gone fails the first.
        state.exists = clientOrigin(window, state.clientOrigin) && clientSize(window, state.clientSize);
        return state.exists;
    }

    bool handleCountsReuse(WindowHandle window) override
    {
        // The upper word of a window handle counts the reuses of its slot; the
        // system never hands out 0 or 0xFFFF there, and takes either as "any".
        const unsigned reuse = (static_cast<uint32_t>(window) >> 16) & 0xFFFF;
        return reuse != 0 && reuse != 0xFFFF;
    }

    bool clientOrigin(WindowHandle window, Point& screenOrigin) override
    {
        POINT origin{0, 0};
        if (!ClientToScreen(toHwnd(window), &origin))
            return false;
        screenOrigin = {origin.x, origin.y};
        return true;
    }

    bool clientSize(WindowHandle window, Size& size) override
    {
        RECT client;
        if (!GetClientRect(toHwnd(window), &client))
            return false;
        size = {client.right - client.left, client.bottom - client.top};
        return true;
    }

    bool windowRect(WindowHandle window, Rect& rect) override
    {
        RECT bounds;
        if (!GetWindowRect(toHwnd(window), &bounds))
            return false;
        rect = {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
        return true;
    }

    std::string windowTitle(WindowHandle window) override
    {
        char title[1024] = {};
        const int length = GetWindowTextA(toHwnd(window), title, static_cast<int>(sizeof title));
        return std::string(title, static_cast<size_t>(length > 0 ? length : 0));
    }

    WindowClassFailure registerWindowClasses() override { return registerOverlayWindowClasses(); }

    WindowHandle createOverlayWindow(OverlayWindowKind kind, WindowHandle owner, const Rect& bounds,
                                     uint32_t objectKey, int& lastError) override
    {
        const OverlayWindowClass& windowClass = overlayWindowClass(kind);
        // The key travels as creation data: the procedure links the window at
        // its first message, so no message can miss its object.
        HWND window = CreateWindowExA(windowClass.extendedStyle, windowClass.name, windowClass.title,
                                      overlayWindowStyle(windowManagerKeepsWindows()),
                                      bounds.x, bounds.y, bounds.width, bounds.height, toHwnd(owner), nullptr,
                                      GetModuleHandleA(nullptr), reinterpret_cast<void*>(uintptr_t{objectKey}));
        if (!window)
            lastError = static_cast<int>(GetLastError());
        return reinterpret_cast<WindowHandle>(window);
    }

    void linkWindow(WindowHandle window, uint32_t objectKey) override
    {
        // A previous value of 0 is not a failure: only the last error tells.
        SetLastError(0);
        if (!SetWindowLongPtrA(toHwnd(window), GWLP_USERDATA, static_cast<LONG_PTR>(objectKey)) && GetLastError() != 0)
            reportFailure("SetWindowLongPtr", window);
    }

    void paintWindow(WindowHandle window, Size size, const std::function<void(Canvas&)>& painter) override
    {
        if (size.width <= 0 || size.height <= 0)
            return;
        GdiCanvas canvas(size.width, size.height);
        if (!canvas.isValid())
            return;
        painter(canvas);
        WindowDc target(toHwnd(window));
        if (target)
            BitBlt(target.get(), 0, 0, size.width, size.height, canvas.dc(), 0, 0, SRCCOPY);
    }

    Colour systemColour(SystemColour which) override
    {
        static const int indexes[] = {COLOR_INFOBK, COLOR_INFOTEXT, COLOR_MENU, COLOR_MENUTEXT, COLOR_HIGHLIGHT};
        // A COLORREF keeps red in its lowest byte, as the overlay's colours do.
        return Colour{static_cast<uint32_t>(GetSysColor(indexes[static_cast<int>(which)]))};
    }

    void destroyWindow(WindowHandle window) override
    {
        HWND handle = toHwnd(window);
        // Only the thread that made a window may destroy it; from any other
        // thread the posted close lets the GUI thread's default handling do it.
        if (GetWindowThreadProcessId(handle, nullptr) == GetCurrentThreadId()) {
            if (!DestroyWindow(handle))
                reportFailure("DestroyWindow", window);
        } else if (!PostMessageA(handle, WM_CLOSE, 0, 0)) {
            reportFailure("PostMessage(WM_CLOSE)", window);
        }
    }

    void setWindowTimer(WindowHandle window, uintptr_t timerId, int periodMs) override
    {
        if (!SetTimer(toHwnd(window), timerId, static_cast<UINT>(periodMs), nullptr))
            reportFailure("SetTimer", window);
    }

    void killWindowTimer(WindowHandle window, uintptr_t timerId) override { KillTimer(toHwnd(window), timerId); }

    void invalidateWindow(WindowHandle window) override { InvalidateRect(toHwnd(window), nullptr, FALSE); }


    bool setWindowPosition(const WindowPosition& position, int& lastError) override
    {
        const bool stacked = (position.flags & WindowPosFlag::NoZOrder) == 0;
        if (positionOverlayWindow(toHwnd(position.window), stacked ? toHwnd(position.insertAfter) : nullptr,
                                  position.bounds.x, position.bounds.y, position.bounds.width, position.bounds.height,
                                  position.flags))
            return true;
        lastError = static_cast<int>(GetLastError());
        return false;
    }

    WindowHandle windowAbove(WindowHandle window) override
    {
        // Reads the system's window list; nothing is sent to the window's thread.
        HWND above = GetWindow(toHwnd(window), GW_HWNDPREV);
        if (!above)
            return 0;
        // A window of the other band above it (a topmost one over an ordinary
        // table): the table tops its own band, where the top is the place.
        if (isTopmost(above) != isTopmost(toHwnd(window)))
            return 0;
        return reinterpret_cast<WindowHandle>(above);
    }

    bool isHungWindow(WindowHandle window) override { return IsHungAppWindow(toHwnd(window)) != FALSE; }

    void moveCover(WindowHandle cover, Point topLeft) override
    {
        if (!updateLayered_)
            return;
        POINT position{topLeft.x, topLeft.y};
        updateLayered_(toHwnd(cover), nullptr, &position, nullptr, nullptr, nullptr, 0, nullptr, 0);
    }

    std::unique_ptr<CoverPaint> beginCoverPaint(Size size, int& stage, PlatformFailure& failure) override
    {
        return surface_.begin(size, stage, failure);
    }

    bool presentCover(WindowHandle cover, CoverPaint& paint, const Rect& destination, const Rect& dirty,
                      PlatformFailure& failure) override
    {
        if (!updateLayered_) {
            failure = {"UpdateLayeredWindow", ERROR_PROC_NOT_FOUND};
            return false;
        }
        HDC source = static_cast<Win32CoverSurface&>(KeptSurface::surfaceOf(paint)).memoryDc();
        POINT position{destination.x, destination.y};
        SIZE size{destination.width, destination.height};
        POINT origin{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // No screen context: the system's default palette serves 32-bit pixels.
        BOOL done;
        if (UpdateLayeredWindowIndirectFunction indirect = updateLayeredIndirect_.load()) {
            // Told the dirty part, the system copies only that and keeps the rest of what the window shows.
            const RECT changed{dirty.x, dirty.y, dirty.right(), dirty.bottom()};
            UPDATELAYEREDWINDOWINFO info{sizeof(UPDATELAYEREDWINDOWINFO), nullptr, &position, &size, source, &origin,
                                        0, &blend, ULW_ALPHA, &changed};
            done = indirect(toHwnd(cover), &info);
        } else {
            done = updateLayered_(toHwnd(cover), nullptr, &position, &size, source, &origin, 0, &blend, ULW_ALPHA);
        }
        if (!done) {
            failure = {"UpdateLayeredWindow", static_cast<int>(GetLastError())};
            return false;
        }
        return true;
    }

    bool trimCoverPaint(uint32_t now, uint32_t quietMs) override { return surface_.trim(now, quietMs); }

    bool loadLayeredUpdate(int& lastError) override
    {
        user32_ = LoadLibraryA("user32");
        if (!user32_) {
            lastError = static_cast<int>(GetLastError());
            return false;
        }
        updateLayered_ = lookUp<UpdateLayeredWindowFunction>(user32_, "UpdateLayeredWindow");
        // Optional: without it every update passes the whole picture.
        updateLayeredIndirect_ = lookUp<UpdateLayeredWindowIndirectFunction>(user32_, "UpdateLayeredWindowIndirect");
        if (!updateLayered_) {
            lastError = static_cast<int>(GetLastError());
            FreeLibrary(std::exchange(user32_, nullptr));
            return false;
        }
        return true;
    }

    void unloadLayeredUpdate() override
    {
        updateLayered_ = nullptr;
        updateLayeredIndirect_ = nullptr;
        // The last cover is gone: nothing is left to paint.
        surface_.release();
        if (user32_)
            FreeLibrary(std::exchange(user32_, nullptr));
    }

    uint32_t tickCount() override { return GetTickCount(); }
    void sleepMs(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }

    Size primaryDisplaySize() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    bool monitorAreas(std::vector<MonitorArea>& monitors) override { return listMonitorAreas(monitors); }
    int windowDpi(WindowHandle window) override { return ::windowDpi(toHwnd(window)); }

    bool isGuiThread() override { return ThreadIdentity::isMainThread(); }

    uint32_t windowProcessId(WindowHandle window) override
    {
        DWORD processId = 0;
        if (!GetWindowThreadProcessId(toHwnd(window), &processId))
            return 0;
        return processId;
    }

private:
    // Written only under the overlay lock (by the first and last HUD); the
    // drawing calls read it while a HUD that counts as a user exists.
    HMODULE user32_ = nullptr;
    std::atomic<UpdateLayeredWindowFunction> updateLayered_{nullptr};
    std::atomic<UpdateLayeredWindowIndirectFunction> updateLayeredIndirect_{nullptr};
    KeptSurface surface_{[](Size size, int& stage, PlatformFailure& failure) -> std::unique_ptr<PaintSurface> {
        auto surface = std::make_unique<Win32CoverSurface>();
        if (!surface->create(size, stage, failure))
            return nullptr;
        return surface;
    }};
};

} // namespace

OverlayPlatform& win32OverlayPlatform()
{
    static Win32OverlayPlatform platform;
    return platform;
}
