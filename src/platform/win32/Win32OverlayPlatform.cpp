#include "platform/win32/Win32OverlayPlatform.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "core/ThreadIdentity.h"
#include "platform/Canvas.h"
#include "platform/KeptSurface.h"
#include "platform/OverlayPlatform.h"
#include "platform/win32/OverlayWindowClasses.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/GdiObjects.h"

namespace {

HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }

// The kept painting surface: a 32-bit bottom-up DIB section selected into a
// memory context, with the GDI canvas over it. Made only when it must grow (or
// after a failed update); the screen context is needed only while making it.
class Win32Surface : public PaintSurface {
public:
    bool create(Size size, int& stage, PlatformFailure& failure)
    {
        stage = 100;
        WindowDc screen(nullptr);
        if (!screen)
            return fail(failure, "GetDC");
        stage = 101;
        dc_ = MemoryDc(screen.get());
        if (!dc_)
            return fail(failure, "CreateCompatibleDC");
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.width;
        info.bmiHeader.biHeight = size.height; // positive: rows bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(size.width) * static_cast<DWORD>(size.height) * 4;
        stage = 102;
        void* bits = nullptr;
        bitmap_ = GdiObject<HBITMAP>(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap_ || !bits)
            return fail(failure, "CreateDIBSection");
        stage = 103;
        selected_ = std::make_unique<SelectedObject>(dc_.get(), bitmap_.get());
        view_ = PixelView{static_cast<uint32_t*>(bits), size.width, size.height, true};
        canvas_ = std::make_unique<GdiCanvas>(dc_.get(), view_);
        return true;
    }

    ~Win32Surface() override
    {
        // The canvas lets go of its font, and the bitmap is selected out, before either goes.
        canvas_.reset();
        selected_.reset();
    }

    PixelView pixels() override { return view_; }
    Canvas& canvas() override { return *canvas_; }
    HDC dc() const { return dc_.get(); }

private:
    static bool fail(PlatformFailure& failure, const char* call)
    {
        failure = {call, static_cast<int>(GetLastError())};
        return false;
    }

    MemoryDc dc_;
    GdiObject<HBITMAP> bitmap_;
    std::unique_ptr<SelectedObject> selected_;
    PixelView view_;
    std::unique_ptr<GdiCanvas> canvas_;
};

BOOL CALLBACK collectMonitor(HMONITOR, HDC, LPRECT bounds, LPARAM list)
{
    reinterpret_cast<std::vector<Rect>*>(list)->push_back(
        {bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top});
    return TRUE;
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

    WindowHandle createCover(WindowHandle table, const Rect& bounds, int& lastError) override
    {
        // Never activated by a click, never in the taskbar or the window switcher:
        // the table keeps the keyboard.
        HWND cover = CreateWindowExA(WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kCoverClassName, kCoverTitle, WS_POPUP, bounds.x, bounds.y,
                                     bounds.width, bounds.height, toHwnd(table), nullptr, GetModuleHandleA(nullptr),
                                     nullptr);
        if (!cover)
            lastError = static_cast<int>(GetLastError());
        return reinterpret_cast<WindowHandle>(cover);
    }

    void showCover(WindowHandle cover, CoverShow how) override
    {
        // Shown "normally" still leaves the activation where it is.
        static const int commands[] = {SW_HIDE, SW_SHOWNOACTIVATE, SW_SHOWNA};
        ShowWindow(toHwnd(cover), commands[static_cast<int>(how)]);
    }

    void placeCoverAboveTable(WindowHandle cover, WindowHandle table) override
    {
        HWND above = GetWindow(toHwnd(table), GW_HWNDPREV);
        // Behind the window above the table is directly above the table; the
        // cover itself may already be that window, and then the order stays.
        if (above && above != toHwnd(cover))
            SetWindowPos(toHwnd(cover), above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOACTIVATE);
        else
            SetWindowPos(toHwnd(cover), nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }

    void moveCover(WindowHandle cover, Point topLeft) override
    {
        if (!updateLayered_)
            return;
        POINT position{topLeft.x, topLeft.y};
        updateLayered_(toHwnd(cover), nullptr, &position, nullptr, nullptr, nullptr, 0, nullptr, 0);
    }

    void resizeCover(WindowHandle cover, Size size, bool keepZOrder) override
    {
        // Without keepZOrder the cover is raised, but never activated.
        const UINT flags = keepZOrder ? SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER
                                      : SWP_NOMOVE | SWP_NOACTIVATE;
        SetWindowPos(toHwnd(cover), nullptr, 0, 0, size.width, size.height, flags);
    }

    void linkCover(WindowHandle cover, uint32_t hudKey) override
    {
        SetWindowLongPtrA(toHwnd(cover), GWLP_USERDATA, static_cast<LONG_PTR>(hudKey));
    }

    void startCoverTimer(WindowHandle cover, int periodMs) override
    {
        SetTimer(toHwnd(cover), 1, static_cast<UINT>(periodMs), nullptr);
    }

    void stopCoverTimer(WindowHandle cover) override { KillTimer(toHwnd(cover), 1); }

    void destroyCover(WindowHandle cover) override
    {
        HWND window = toHwnd(cover);
        // Only the thread that made a window may destroy it; from any other
        // thread the posted close lets the GUI thread's default handling do it.
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            DestroyWindow(window);
        else
            PostMessageA(window, WM_CLOSE, 0, 0);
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
        HDC source = static_cast<Win32Surface&>(KeptSurface::surfaceOf(paint)).dc();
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
        if (user32_)
            FreeLibrary(std::exchange(user32_, nullptr));
    }

    uint32_t tickCount() override { return GetTickCount(); }
    void sleepMs(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }

    Point cursorPosition() override
    {
        POINT p{0, 0};
        GetCursorPos(&p);
        return {p.x, p.y};
    }

    Size primaryDisplaySize() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    bool monitorRects(std::vector<Rect>& monitors) override
    {
        monitors.clear();
        return EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&monitors)) != FALSE;
    }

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
        auto surface = std::make_unique<Win32Surface>();
        if (!surface->create(size, stage, failure))
            return nullptr;
        return surface;
    }};
};

} // namespace

void installWin32OverlayPlatform()
{
    static Win32OverlayPlatform platform;
    installOverlayPlatform(&platform);
}
