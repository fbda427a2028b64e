/*
 * Answers pointer questions through user32, converting portable handles and points to their Win32
 * forms and back. The class keeps no state of its own: capture lives in the system, while
 * outside-click watching and pointer events are passed on to their own modules.
 */
#include "platform/win32/Win32PointerPlatform.h"

#include <windows.h>

#include "platform/win32/OutsideClickWatch.h"
#include "platform/win32/PointerEventHook.h"

namespace {

HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle toHandle(HWND window) { return reinterpret_cast<WindowHandle>(window); }

class Win32PointerPlatform final : public PointerPlatform {
public:
    Point cursorPosition() override
    {
        POINT p{0, 0};
        GetCursorPos(&p);
        return {p.x, p.y};
    }

    bool buttonDown(PointerButton button) override
    {
        // The state now, not as of the last message this thread read.
        const int key = button == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON;
        // The high bit says the button is down now; the low bit, a press since an earlier call, is
        // masked off.
        return (GetAsyncKeyState(key) & 0x8000) != 0;
    }

    void setCapture(WindowHandle window) override { SetCapture(toHwnd(window)); }
    void releaseCapture() override { ReleaseCapture(); }
    // Capture belongs to a thread: this gives 0 while another thread's window holds it, so ask on
    // the thread that set it.
    WindowHandle captureWindow() override { return toHandle(GetCapture()); }

    WindowHandle windowFromPoint(Point screen) override { return toHandle(WindowFromPoint(POINT{screen.x, screen.y})); }

    Point clientToScreen(WindowHandle window, Point client) override
    {
        POINT p{client.x, client.y};
        ClientToScreen(toHwnd(window), &p);
        return {p.x, p.y};
    }

    Point screenToClient(WindowHandle window, Point screen) override
    {
        POINT p{screen.x, screen.y};
        ScreenToClient(toHwnd(window), &p);
        return {p.x, p.y};
    }

    int cursorHeight() override { return GetSystemMetrics(SM_CYCURSOR); }

    void closeOnClickOutside(WindowHandle window, bool on) override
    {
        if (on)
            watchClicksOutside(toHwnd(window));
        else
            unwatchClicksOutside(toHwnd(window));
    }

    std::unique_ptr<PointerEvents> watchPointerEvents() override { return hookPointerEvents(); }
};

} // namespace

PointerPlatform& win32PointerPlatform()
{
    static Win32PointerPlatform platform;
    return platform;
}
