#include "platform/win32/OverlayWindowClasses.h"

#include <optional>

#include "platform/HudWindowNames.h"
#include "platform/WindowObjects.h"
#include "platform/win32/ManagedStacking.h"

namespace {

// No overlay window takes the activation: the table keeps the keyboard, and
// since a cover is owned by its table the HUD's windows share the table's
// input state, so an activation would wait for the table's thread (forever,
// on a frozen table). As tool windows they stay out of the taskbar and the
// window switcher.
constexpr DWORD kPassive = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;

namespace names = hudWindowNames;
const OverlayWindowClass kClasses[] = {
    {names::cover.className, names::cover.title, WS_EX_LAYERED | kPassive},
    {names::tooltip.className, names::tooltip.title, kPassive},
    {names::popup.className, names::popup.title, kPassive},
    {names::menu.className, names::menu.title, kPassive},
};

// Mouse messages carry the point in client coordinates as two signed 16-bit
// words: a point left of or above the window (under capture) is negative.
Point pointOf(LPARAM lParam)
{
    return {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// WM_DPICHANGED, which the Windows 7 headers the program is built with leave out.
constexpr UINT kDpiChanged = 0x02E0;

struct MessageKind {
    UINT message;
    WindowEvent::Kind kind;
    bool carriesPoint;
};

const MessageKind kMessages[] = {
    {WM_MOUSEMOVE, WindowEvent::Kind::MouseMove, true},
    {WM_LBUTTONDOWN, WindowEvent::Kind::LeftDown, true},
    {WM_LBUTTONUP, WindowEvent::Kind::LeftUp, true},
    {WM_LBUTTONDBLCLK, WindowEvent::Kind::LeftDoubleClick, true},
    {WM_RBUTTONDOWN, WindowEvent::Kind::RightDown, true},
    {WM_RBUTTONUP, WindowEvent::Kind::RightUp, true},
    {WM_RBUTTONDBLCLK, WindowEvent::Kind::RightDoubleClick, true},
    {WM_TIMER, WindowEvent::Kind::Timer, false},
    {WM_PAINT, WindowEvent::Kind::Paint, false},
    {WM_CAPTURECHANGED, WindowEvent::Kind::CaptureLost, false},
    // The suggested rectangle of WM_DPICHANGED is not taken: a cover's place
    // and size come from its table, which the update step reads again.
    {WM_DISPLAYCHANGE, WindowEvent::Kind::DisplayChanged, false},
    {kDpiChanged, WindowEvent::Kind::DisplayChanged, false},
    {WM_NCDESTROY, WindowEvent::Kind::Destroyed, false},
};

std::optional<WindowEvent> translate(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (const MessageKind& entry : kMessages) {
        if (entry.message != message)
            continue;
        WindowEvent event{entry.kind, {}, 0};
        if (entry.carriesPoint)
            event.point = pointOf(lParam);
        if (entry.kind == WindowEvent::Kind::Timer)
            event.timerId = wParam;
        return event;
    }
    return std::nullopt;
}

// The one procedure of every overlay window. The window's link (its user
// data) is the key of its object in WindowObjects; the guarded dispatch there
// catches and reports whatever the object throws, so the window carries on.
template <OverlayWindowKind kind>
LRESULT CALLBACK overlayWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A click on an overlay window leaves the activation where it is.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    const auto key = static_cast<uint32_t>(GetWindowLongPtrA(window, GWLP_USERDATA));
    const std::optional<WindowEvent> event = translate(message, wParam, lParam);
    bool consumed = false;
    if (event && key != 0) {
        consumed = WindowObjects::dispatch(key, reinterpret_cast<WindowHandle>(window), *event,
                                           WindowObjects::classErrorCategory(kind),
                                           {message, wParam, static_cast<uintptr_t>(lParam)});
    }
    if (message == WM_NCDESTROY)
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if constexpr (kind == OverlayWindowKind::Cover) {
        if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP)
            restackAfterClick(window);
    }
    if (!consumed)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_PAINT)
        ValidateRect(window, nullptr); // painted by the object: no further WM_PAINT for this
    return 0;
}

bool registerClass(OverlayWindowKind kind, WNDPROC procedure, HBRUSH background)
{
    WNDCLASSA windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = overlayWindowClass(kind).name;
    return RegisterClassA(&windowClass) != 0;
}

} // namespace

const OverlayWindowClass& overlayWindowClass(OverlayWindowKind kind) { return kClasses[static_cast<int>(kind)]; }

DWORD overlayWindowStyle(bool managerKeepsWindows)
{
    // Every overlay window belongs to one table and must stack with it: over
    // the table, under whatever is in front of the table. On Windows ownership
    // alone does that. Under Wine with a window manager a system menu is what
    // makes the window one the manager keeps: a transient of its owner,
    // undecorated, out of the taskbar and pager, that the manager stacks with
    // the table (a pop-up without a caption shows nothing of its system menu,
    // and one that never activates never gets the keyboard to open it).
    // Without it Wine makes the window override-redirect, which the manager
    // never restacks and which stays above every window on the desktop.
    return managerKeepsWindows ? WS_POPUP | WS_SYSMENU : WS_POPUP;
}

WindowClassFailure registerOverlayWindowClasses()
{
    using Kind = OverlayWindowKind;
    // The brushes live as long as the classes, which is the life of the process.
    static HBRUSH grey = CreateSolidBrush(RGB(123, 123, 123));
    if (!registerClass(Kind::Cover, overlayWindowProcedure<Kind::Cover>, grey))
        return WindowClassFailure::Cover;
    static HBRUSH tooltipBackground = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    if (!registerClass(Kind::Tooltip, overlayWindowProcedure<Kind::Tooltip>, tooltipBackground))
        return WindowClassFailure::Tooltip;
    if (!registerClass(Kind::Popup, overlayWindowProcedure<Kind::Popup>, grey))
        return WindowClassFailure::Popup;
    if (!registerClass(Kind::Menu, overlayWindowProcedure<Kind::Menu>, grey))
        return WindowClassFailure::Menu;
    return WindowClassFailure::None;
}
