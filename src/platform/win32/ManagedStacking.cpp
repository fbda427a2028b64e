#include "platform/win32/ManagedStacking.h"

namespace {

bool runsUnderWine()
{
    // Wine's ntdll has an export that no Windows has.
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}

} // namespace

void restackAfterClick(HWND window)
{
    if (!runsUnderWine() || !IsWindowVisible(window))
        return;
    // The table in front: raising its cover changed nothing anyone sees, and
    // showing it again would only make it blink.
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner || GetForegroundWindow() == owner)
        return;
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_SHOWNA);
}
