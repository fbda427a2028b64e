#include "platform/win32/Win32OverlayPlatform.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "core/ThreadIdentity.h"
#include "platform/Canvas.h"
#include "platform/OverlayPlatform.h"
#include "platform/win32/OverlayWindowClasses.h"
#include "platform/win32/GdiCanvas.h"

namespace {

HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }

// The pieces of one repaint, released in the reverse order of creation:
// the bitmap is selected out before it and the memory context are deleted,
// and the screen context goes last.
class Win32CoverPaint : public CoverPaint {
public:
    ~Win32CoverPaint() override
    {
        canvas_.reset();
        if (previous_)
            SelectObject(memoryDc_, previous_);
        if (bitmap_)
            DeleteObject(bitmap_);
        if (memoryDc_)
            DeleteDC(memoryDc_);
        if (screenDc_)
            ReleaseDC(nullptr, screenDc_);
    }

    bool create(Size size, int& stage, PlatformFailure& failure)
    {
        stage = 100;
        screenDc_ = GetDC(nullptr);
        if (!screenDc_)
            return fail(failure, "GetDC");
        stage = 101;
        memoryDc_ = CreateCompatibleDC(screenDc_);
        if (!memoryDc_)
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
        bitmap_ = CreateDIBSection(screenDc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap_ || !bits)
            return fail(failure, "CreateDIBSection");
        stage = 103;
        previous_ = SelectObject(memoryDc_, bitmap_);
        std::memset(bits, 0, info.bmiHeader.biSizeImage);
        view_ = PixelView{static_cast<uint32_t*>(bits), size.width, size.height, true};
        canvas_ = std::make_unique<GdiCanvas>(memoryDc_, view_);
        return true;
    }

    PixelView pixels() override { return view_; }
    Canvas& canvas() override { return *canvas_; }
    HDC screenDc() const { return screenDc_; }
    HDC memoryDc() const { return memoryDc_; }

private:
    static bool fail(PlatformFailure& failure, const char* call)
    {
        failure = {call, static_cast<int>(GetLastError())};
        return false;
    }

    HDC screenDc_ = nullptr;
    HDC memoryDc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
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
        HWND cover = CreateWindowExA(WS_EX_LAYERED, kCoverClassName, kCoverTitle, WS_POPUP, bounds.x, bounds.y,
                                     bounds.width, bounds.height, toHwnd(table), nullptr, GetModuleHandleA(nullptr),
                                     nullptr);
        if (!cover)
            lastError = static_cast<int>(GetLastError());
        return reinterpret_cast<WindowHandle>(cover);
    }

    void showCover(WindowHandle cover, CoverShow how) override
    {
        static const int commands[] = {SW_HIDE, SW_SHOWNOACTIVATE, SW_SHOW};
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
        const UINT flags =
            keepZOrder ? SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER : SWP_NOMOVE;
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
        auto paint = std::make_unique<Win32CoverPaint>();
        if (!paint->create(size, stage, failure))
            return nullptr;
        return paint;
    }

    bool presentCover(WindowHandle cover, CoverPaint& paint, const Rect& destination,
                      PlatformFailure& failure) override
    {
        if (!updateLayered_) {
            failure = {"UpdateLayeredWindow", ERROR_PROC_NOT_FOUND};
            return false;
        }
        auto& win32Paint = static_cast<Win32CoverPaint&>(paint);
        POINT position{destination.x, destination.y};
        SIZE size{destination.width, destination.height};
        POINT source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!updateLayered_(toHwnd(cover), win32Paint.screenDc(), &position, &size, win32Paint.memoryDc(), &source, 0,
                            &blend, ULW_ALPHA)) {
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
        // Through void* so the compiler accepts the change of function type.
        updateLayered_ = reinterpret_cast<UpdateLayeredWindowFunction>(
            reinterpret_cast<void*>(GetProcAddress(user32_, "UpdateLayeredWindow")));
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
};

} // namespace

void installWin32OverlayPlatform()
{
    static Win32OverlayPlatform platform;
    installOverlayPlatform(&platform);
}
