#include "platform/win32/OverlayWindowClasses.h"

#include <exception>

#include "overlay/CoverWindowEvents.h"

namespace {

// Every overlay procedure shares this: an exception that escapes the handling
// of a message is logged and reported, and the message still reaches the
// default procedure, so the window and its HUD carry on.
template <typename Handler>
LRESULT guarded(const char* category, HWND window, UINT message, WPARAM wParam, LPARAM lParam, Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        reportWindowProcedureError(category, e.what(), reinterpret_cast<uintptr_t>(window), message, wParam,
                                   static_cast<uintptr_t>(lParam));
    } catch (...) {
        reportWindowProcedureError(category, "", reinterpret_cast<uintptr_t>(window), message, wParam,
                                   static_cast<uintptr_t>(lParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The tooltip, popup and menu windows get their own handling with the windows
// themselves; until then their messages only reach the default procedure.
LRESULT CALLBACK tooltipWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return guarded("WTC (Error)", window, message, wParam, lParam, [] {});
}

LRESULT CALLBACK popupWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return guarded("WPC (Error)", window, message, wParam, lParam, [] {});
}

LRESULT CALLBACK menuWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return guarded("WPC (Error)", window, message, wParam, lParam, [] {});
}

bool registerClass(const char* name, WNDPROC procedure, HBRUSH background)
{
    WNDCLASSA windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0;
}

} // namespace

LRESULT CALLBACK coverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A click on an item leaves the table active, and the keyboard with it.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return guarded("WUSC (Error)", window, message, wParam, lParam, [&] {
        const auto hudKey = static_cast<uint32_t>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (hudKey == 0)
            return; // the HUD shut the cover down or is gone
        switch (message) {
        case WM_TIMER:
            onCoverTimer(hudKey);
            break;
        case WM_NCDESTROY:
            // However the window goes, nothing may find the HUD through it afterwards.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            break;
        default:
            // Pointer messages reach the HUD's pointer handlers here once those exist.
            break;
        }
    });
}

WindowClassFailure registerOverlayWindowClasses()
{
    // The brushes live as long as the classes, which is the life of the process.
    static HBRUSH grey = CreateSolidBrush(RGB(123, 123, 123));
    if (!registerClass(kCoverClassName, coverWindowProcedure, grey))
        return WindowClassFailure::Cover;
    static HBRUSH tooltipBackground = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    if (!registerClass(kTooltipClassName, tooltipWindowProcedure, tooltipBackground))
        return WindowClassFailure::Tooltip;
    if (!registerClass(kPopupClassName, popupWindowProcedure, grey))
        return WindowClassFailure::Popup;
    if (!registerClass(kMenuClassName, menuWindowProcedure, grey))
        return WindowClassFailure::Menu;
    return WindowClassFailure::None;
}
