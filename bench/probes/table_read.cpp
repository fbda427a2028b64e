// How much each way of reading another process's window costs under Wine.
//   x86_64-w64-mingw32-g++-posix -O2 -static table_read.cpp -o table_read.exe
//   wine table_read.exe [wineserver-linux-pid] [calls-per-case]
// Starts a copy of itself that shows one window (the "table"), then times each
// read of that window (and, for comparison, of a window of its own) over many
// calls: the probe's CPU per call (GetProcessTimes), and the wineserver's
// (read from /proc through Wine's Z: drive when its pid is given).
// With --states as a third argument it prints what the cheap reads say as the
// table is minimised, restored, maximised and closed.
//
// Under the 64-bit Wine 8 here: each plain question about another process's
// window (GetWindowThreadProcessId, GetClientRect, ClientToScreen, IsIconic,
// GetWindowRect, IsWindow) costs ~16.5 us of the probe's CPU and ~13.5 us of
// the wineserver's: one round trip. GetWindowInfo costs 81 + 68 us (about
// five), GetWindowPlacement 54 + 45. The same questions about an own window
// cost nothing measurable. A minimised window's client area is at
// (-32000,-32000), 0x0, as on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const char* kHostClass = "TableReadProbeHost";

double processCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

double serverCpuMs(int pid)
{
    if (pid <= 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "Z:\\proc\\%d\\stat", pid);
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    char text[1024] = {};
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const char* p = std::strrchr(text, ')');
    if (!p)
        return 0;
    long long fields[20] = {};
    int n = 0;
    for (p += 2; *p && n < 15; ++n) {
        while (*p == ' ')
            ++p;
        fields[n] = std::atoll(p);
        while (*p && *p != ' ')
            ++p;
    }
    // After the state (field 0 here is the state letter): utime is 11, stime 12.
    return double(fields[11] + fields[12]) * 10.0;
}

int runHost()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kHostClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kHostClass, "probe table", WS_OVERLAPPEDWINDOW, 50, 60, 640, 480, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--host") == 0)
        return runHost();
    const int serverPid = argc > 1 ? std::atoi(argv[1]) : 0;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 20000;

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char command[MAX_PATH + 16];
    std::snprintf(command, sizeof command, "\"%s\" --host", self);
    STARTUPINFOA startup{sizeof startup};
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return 1;
    HWND table = nullptr;
    for (int i = 0; i < 300 && !table; ++i) {
        Sleep(50);
        table = FindWindowA(kHostClass, nullptr);
    }
    if (!table)
        return 2;
    Sleep(500);
    HWND own = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOOLWINDOW, "STATIC", "own", WS_POPUP, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    volatile long sink = 0;
    const Case cases[] = {
        {"GetTickCount", [&] { sink += GetTickCount(); }},
        {"GetWindowThreadProcessId", [&] { DWORD pid; sink += GetWindowThreadProcessId(table, &pid); }},
        {"GetWindowInfo", [&] { WINDOWINFO info{}; info.cbSize = sizeof info; sink += GetWindowInfo(table, &info); }},
        {"GetWindowRect", [&] { RECT r; sink += GetWindowRect(table, &r); }},
        {"GetClientRect", [&] { RECT r; sink += GetClientRect(table, &r); }},
        {"ClientToScreen", [&] { POINT p{0, 0}; sink += ClientToScreen(table, &p); }},
        {"MapWindowPoints(rect)", [&] { RECT r; GetClientRect(table, &r); sink += MapWindowPoints(table, nullptr, (POINT*)&r, 2); }},
        {"IsIconic", [&] { sink += IsIconic(table); }},
        {"IsWindow", [&] { sink += IsWindow(table); }},
        {"GetWindowLong(STYLE)", [&] { sink += GetWindowLongA(table, GWL_STYLE); }},
        {"GetWindowPlacement", [&] { WINDOWPLACEMENT p{sizeof p}; sink += GetWindowPlacement(table, &p); }},
        {"Rect+ClientToScreen+IsIconic", [&] {
             RECT r; POINT p{0, 0};
             sink += GetClientRect(table, &r) + ClientToScreen(table, &p) + IsIconic(table);
         }},
        {"ThreadProcessId+GetWindowInfo", [&] {
             DWORD pid; WINDOWINFO info{}; info.cbSize = sizeof info;
             sink += GetWindowThreadProcessId(table, &pid) + GetWindowInfo(table, &info);
         }},
        {"own: ClientToScreen", [&] { POINT p{0, 0}; sink += ClientToScreen(own, &p); }},
        {"own: GetWindowRect", [&] { RECT r; sink += GetWindowRect(own, &r); }},
        {"own: GetWindowThreadProcessId", [&] { sink += GetWindowThreadProcessId(own, nullptr); }},
    };
    std::printf("%-32s %12s %12s\n", "call", "probe us", "server us");
    for (const Case& c : cases) {
        for (int i = 0; i < calls / 10; ++i)
            c.call();
        const double cpu0 = processCpuMs(), server0 = serverCpuMs(serverPid);
        for (int i = 0; i < calls; ++i)
            c.call();
        const double cpu = processCpuMs() - cpu0, server = serverCpuMs(serverPid) - server0;
        std::printf("%-32s %12.2f %12.2f\n", c.name, 1000.0 * cpu / calls, 1000.0 * server / calls);
        std::fflush(stdout);
    }
    if (argc > 3 && std::strcmp(argv[3], "--states") == 0) {
        // What the cheap reads say as the table is minimised, restored and closed.
        auto show = [&](const char* when) {
            RECT client{}, window{};
            POINT origin{0, 0};
            const BOOL c = GetClientRect(table, &client), o = ClientToScreen(table, &origin),
                       w = GetWindowRect(table, &window);
            DWORD pid = 0;
            const DWORD tid = GetWindowThreadProcessId(table, &pid);
            std::printf("%-10s client %d (%ld,%ld %ldx%ld) origin %d (%ld,%ld) window %d (%ld,%ld,%ld,%ld) iconic %d "
                        "isWindow %d tid %lu pid %lu\n",
                        when, c, client.left, client.top, client.right - client.left, client.bottom - client.top, o,
                        origin.x, origin.y, w, window.left, window.top, window.right, window.bottom, IsIconic(table),
                        IsWindow(table), tid, pid);
            std::fflush(stdout);
        };
        show("normal");
        ShowWindowAsync(table, SW_MINIMIZE);
        Sleep(700);
        show("minimised");
        ShowWindowAsync(table, SW_RESTORE);
        Sleep(700);
        show("restored");
        ShowWindowAsync(table, SW_MAXIMIZE);
        Sleep(700);
        show("maximised");
        ShowWindowAsync(table, SW_MINIMIZE);
        Sleep(700);
        show("min-frommax");
        ShowWindowAsync(table, SW_RESTORE);
        Sleep(700);
        show("restored2");
        PostMessageA(table, WM_CLOSE, 0, 0);
        Sleep(700);
        show("closed");
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, 5000);
        Sleep(300);
        show("exited");
        return 0;
    }
    if (argc > 3) {
        // One call of each, marked, for a trace of the server requests.
        for (const Case& c : cases) {
            OutputDebugStringA(c.name);
            std::fprintf(stderr, "=== %s\n", c.name);
            std::fflush(stderr);
            c.call();
        }
    }
    TerminateProcess(child.hProcess, 0);
    return 0;
}
