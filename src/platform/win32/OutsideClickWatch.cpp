#include "platform/win32/OutsideClickWatch.h"

#include <atomic>

namespace {

std::atomic<HWND> watched{nullptr};
HHOOK hook = nullptr; // GUI thread only

LRESULT CALLBACK mouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_LBUTTONDOWN) {
        const HWND window = watched.load();
        const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        RECT bounds;
        // Posted: the hook must return at once, and the close runs as the
        // window's own default handling on the GUI thread.
        if (window && GetWindowRect(window, &bounds) && !PtInRect(&bounds, info->pt)) {
            HWND expected = window;
            watched.compare_exchange_strong(expected, nullptr);
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

} // namespace

void watchClicksOutside(HWND window)
{
    watched = window;
    if (!hook)
        hook = SetWindowsHookExA(WH_MOUSE_LL, mouseHook, GetModuleHandleA(nullptr), 0);
}

void unwatchClicksOutside(HWND window)
{
    HWND expected = window;
    watched.compare_exchange_strong(expected, nullptr);
    if (!watched.load() && hook) {
        UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
}
