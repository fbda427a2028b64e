#include "platform/win32/Win32Displays.h"

#include "platform/win32/GdiObjects.h"

namespace {

// Declared here rather than taken from the headers: the program is built for
// Windows 7, whose headers leave these out.
enum : int { kEffectiveDpi = 0 }; // MDT_EFFECTIVE_DPI

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    if (!module)
        return nullptr;
    // Cast through void*: the entry point's type is what the documentation gives.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looked up once; user32 is always loaded, shcore (Windows 8.1 on) is loaded
// for the process's life when it exists.
struct DpiEntryPoints {
    GetDpiForWindowFunction dpiForWindow = nullptr;
    GetDpiForMonitorFunction dpiForMonitor = nullptr;

    DpiEntryPoints()
    {
        dpiForWindow = lookUp<GetDpiForWindowFunction>(GetModuleHandleA("user32.dll"), "GetDpiForWindow");
        dpiForMonitor = lookUp<GetDpiForMonitorFunction>(LoadLibraryA("shcore.dll"), "GetDpiForMonitor");
    }
};

const DpiEntryPoints& entryPoints()
{
    static const DpiEntryPoints points;
    return points;
}

int monitorDpi(HWND window)
{
    const DpiEntryPoints& points = entryPoints();
    if (!points.dpiForMonitor)
        return 0;
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    UINT x = 0;
    UINT y = 0;
    if (!monitor || FAILED(points.dpiForMonitor(monitor, kEffectiveDpi, &x, &y)))
        return 0;
    return static_cast<int>(y);
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT bounds, LPARAM list)
{
    MonitorArea area;
    area.bounds = {bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // Without its work area a monitor is taken whole.
    area.workArea = area.bounds;
    if (GetMonitorInfoA(monitor, &info))
        area.workArea = {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                         info.rcWork.bottom - info.rcWork.top};
    reinterpret_cast<std::vector<MonitorArea>*>(list)->push_back(area);
    return TRUE;
}

} // namespace

int systemDpi()
{
    static const int dotsPerInch = [] {
        WindowDc screen(nullptr);
        const int value = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
        return value > 0 ? value : 96;
    }();
    return dotsPerInch;
}

int windowDpi(HWND window)
{
    // None of these sends the window a message: a table whose thread hangs
    // cannot hold up the question.
    if (const int dpi = monitorDpi(window); dpi > 0)
        return dpi;
    const DpiEntryPoints& points = entryPoints();
    if (points.dpiForWindow) {
        const int dpi = static_cast<int>(points.dpiForWindow(window));
        if (dpi > 0)
            return dpi;
    }
    return systemDpi();
}

bool listMonitorAreas(std::vector<MonitorArea>& monitors)
{
    monitors.clear();
    return EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&monitors)) != FALSE;
}
