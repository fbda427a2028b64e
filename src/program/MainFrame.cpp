/*
 * Registers a window class, creates its one window and hands the ticks of its timer to a
 * HudWindowMain object. create() stores that object's address in the window's user data and
 * frameProcedure reads it back at each tick, so the object must live until WM_DESTROY. Once
 * onTimer() returns true the window is destroyed, and its WM_DESTROY posts the quit message for
 * the thread's message loop.
 */
#include "program/MainFrame.h"

#include "app/HudWindowMain.h"
#include "core/Format.h"
#include "core/Log.h"
#include "platform/win32/CountedHandles.h"
#include "platform/HudWindowNames.h"
#include "program/resource.h"

namespace {

constexpr UINT_PTR timerId = 6009;
constexpr UINT tickMs = 100;
constexpr const char* className = hudWindowNames::frame.className;

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No exception may unwind through the system code that calls this procedure, so it is logged
    // here and the message goes on to DefWindowProcA.
    try {
        switch (message) {
        case WM_TIMER:
            if (wParam == timerId) {
                auto* frame = reinterpret_cast<HudWindowMain*>(GetWindowLongPtrA(window, GWLP_USERDATA));
                if (frame && frame->onTimer()) {
                    killCountedTimer(window, timerId);
                    DestroyWindow(window);
                }
                return 0;
            }
            break;
        case WM_DESTROY:
            // With the pointer cleared, a tick handled after this finds null and leaves the frame
            // alone.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // Breaks instead of returning, so that DefWindowProcA still gets this last message.
            windowDestroyed(window);
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        writeLog("HudWindowMain (Error)", std::string("Exception: ") + error.what());
    } catch (...) {
        writeLog("HudWindowMain (Error)", "Unknown Exception");
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

namespace MainFrame {

HWND create(HINSTANCE instance, HudWindowMain& frame)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &frameProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    windowClass.lpszClassName = className;
    // While the class is registered, a second create() with the same instance fails here and
    // returns null.
    if (!RegisterClassA(&windowClass)) {
        writeLog("HudWindowMain (Error)", formatText("RegisterClass failed (GLE:%d)", static_cast<int>(GetLastError())));
        return nullptr;
    }
    // A tool window at (1,1) of size 0x0, never shown: no taskbar button, nothing on screen.
    HWND window = createCountedWindow(WS_EX_TOOLWINDOW, className, hudWindowNames::frame.title, WS_POPUP, 1, 1, 0, 0,
                                      nullptr, nullptr);
    if (!window) {
        writeLog("HudWindowMain (Error)", formatText("CreateWindow failed (GLE:%d)", static_cast<int>(GetLastError())));
        return nullptr;
    }
    // The previous value is 0, so only the last error tells a failure apart.
    SetLastError(0);
    if (!SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&frame)) && GetLastError() != 0) {
        writeLog("HudWindowMain (Error)",
                 formatText("SetWindowLongPtr failed (GLE:%d)", static_cast<int>(GetLastError())));
        DestroyWindow(window);
        return nullptr;
    }
    // Started last, so the first tick already finds the frame pointer.
    if (!setCountedTimer(window, timerId, tickMs)) {
        writeLog("HudWindowMain (Error)", formatText("SetTimer failed (GLE:%d)", static_cast<int>(GetLastError())));
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace MainFrame
