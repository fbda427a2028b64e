#include "platform/win32/OutsideClickWatch.h"

#include <algorithm>
#include <vector>

#include "platform/win32/CountedHandles.h"

namespace {

// The hook runs on the thread that installed it (the GUI thread), as do the
// watch calls, so neither needs a lock.
std::vector<HWND> watched;
HHOOK hook = nullptr;

LRESULT CALLBACK mouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_LBUTTONDOWN) {
        const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        // Posted: the hook must return at once, and each close runs as the
        // window's own default handling on the GUI thread. A window closed
        // here is watched no more, and one already gone drops out.
        auto closes = [info](HWND window) {
            RECT bounds;
            if (!GetWindowRect(window, &bounds))
                return true;
            if (PtInRect(&bounds, info->pt))
                return false;
            PostMessageA(window, WM_CLOSE, 0, 0);
            return true;
        };
        watched.erase(std::remove_if(watched.begin(), watched.end(), closes), watched.end());
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

} // namespace

void watchClicksOutside(HWND window)
{
    if (std::find(watched.begin(), watched.end(), window) == watched.end())
        watched.push_back(window);
    if (!hook)
        hook = setCountedMouseHook(mouseHook);
}

void unwatchClicksOutside(HWND window)
{
    watched.erase(std::remove(watched.begin(), watched.end(), window), watched.end());
    if (watched.empty() && hook) {
        unhookCounted(hook);
        hook = nullptr;
    }
}
