// A stand-in for a poker table: an ordinary top-level window with a title and a
// client size, painted in one known colour, that obeys control lines so that
// tests can move, resize, minimise, restore and close it. See README.md.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kControlMessage = WM_APP + 1;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kDragTimer = 2;

struct Options {
    std::string title = "Test Table";
    int x = 100;
    int y = 100;
    int width = 640;
    int height = 480;
    COLORREF colour = RGB(0x20, 0x80, 0x40);
    std::string controlFile;
    std::string infoFile;
};

Options options;
HWND tableWindow = nullptr;
HBRUSH tableBrush = nullptr;
std::mutex pendingMutex;
std::vector<std::string> pendingLines;
long controlFileOffset = 0;

// A drag in progress: the player's hand, moving the table a step at a time on
// its own timer so that the pace does not depend on how control lines arrive.
struct Drag {
    int stepX = 0;
    int stepY = 0;
    int movesLeft = 0;
};
Drag drag;

// Every line goes to standard output and, appended, to the info file, so a
// reader never sees a half-rewritten file.
void emit(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (!options.infoFile.empty()) {
        if (FILE* info = std::fopen(options.infoFile.c_str(), "ab")) {
            std::fputs(line, info);
            std::fclose(info);
        }
    }
}

// One line of state after every command, so a test knows where the client area is.
void report(const char* event)
{
    POINT origin{0, 0};
    ClientToScreen(tableWindow, &origin);
    RECT client{};
    GetClientRect(tableWindow, &client);
    char line[256];
    std::snprintf(line, sizeof line, "%s hwnd=%lu client=%ld,%ld size=%ldx%ld iconic=%d\n", event,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(tableWindow)), origin.x, origin.y,
                  client.right - client.left, client.bottom - client.top, IsIconic(tableWindow) ? 1 : 0);
    emit(line);
}

// A released button over the table: a test sees which clicks reached it.
void reportClick(const char* button, LPARAM lParam)
{
    char line[96];
    std::snprintf(line, sizeof line, "click %s at=%d,%d\n", button, static_cast<short>(LOWORD(lParam)),
                  static_cast<short>(HIWORD(lParam)));
    emit(line);
}

// Moves the window so that its client origin lands at (x, y) on the screen.
void moveClientTo(int x, int y)
{
    RECT frame{};
    GetWindowRect(tableWindow, &frame);
    POINT origin{0, 0};
    ClientToScreen(tableWindow, &origin);
    SetWindowPos(tableWindow, nullptr, x - (origin.x - frame.left), y - (origin.y - frame.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void resizeClientTo(int width, int height)
{
    RECT frame{};
    GetWindowRect(tableWindow, &frame);
    RECT client{};
    GetClientRect(tableWindow, &client);
    const int extraWidth = (frame.right - frame.left) - (client.right - client.left);
    const int extraHeight = (frame.bottom - frame.top) - (client.bottom - client.top);
    SetWindowPos(tableWindow, nullptr, 0, 0, width + extraWidth, height + extraHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void runControlLine(const std::string& text)
{
    std::istringstream in(text);
    std::string command;
    in >> command;
    if (command.empty() || command[0] == '#')
        return;
    int a = 0, b = 0;
    if (command == "move" && (in >> a >> b)) {
        moveClientTo(a, b);
    } else if (command == "resize" && (in >> a >> b)) {
        resizeClientTo(a, b);
    } else if (command == "minimise" || command == "minimize") {
        ShowWindow(tableWindow, SW_MINIMIZE);
    } else if (command == "restore") {
        ShowWindow(tableWindow, SW_RESTORE);
    } else if (command == "title") {
        std::string title;
        std::getline(in >> std::ws, title);
        SetWindowTextA(tableWindow, title.c_str());
    } else if (command == "hang" && (in >> a) && a >= 0) {
        // The window's thread stops taking messages, as a frozen poker client's does.
        report("hanging");
        Sleep(static_cast<DWORD>(a) * 1000);
    } else if (command == "drag" && (in >> a >> b)) {
        int every = 0, count = 0;
        if (!(in >> every >> count) || every <= 0 || count <= 0) {
            std::fprintf(stdout, "error drag needs DX DY EVERY_MS COUNT: %s\n", text.c_str());
            std::fflush(stdout);
            return;
        }
        drag = {a, b, count};
        SetTimer(tableWindow, kDragTimer, static_cast<UINT>(every), nullptr);
        return; // reported when the drag ends
    } else if (command == "where") {
        // Only the report below.
    } else if (command == "close") {
        report("closing");
        DestroyWindow(tableWindow);
        return;
    } else {
        std::fprintf(stdout, "error unknown control line: %s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    report(command.c_str());
}

void dragStep()
{
    POINT origin{0, 0};
    ClientToScreen(tableWindow, &origin);
    moveClientTo(origin.x + drag.stepX, origin.y + drag.stepY);
    if (--drag.movesLeft <= 0) {
        KillTimer(tableWindow, kDragTimer);
        report("dragged");
    }
}

void takePendingLines()
{
    std::vector<std::string> lines;
    {
        std::lock_guard lock(pendingMutex);
        lines.swap(pendingLines);
    }
    for (const std::string& line : lines)
        if (IsWindow(tableWindow))
            runControlLine(line);
}

// Lines appended to the control file since the last poll.
void pollControlFile()
{
    FILE* file = std::fopen(options.controlFile.c_str(), "rb");
    if (!file)
        return;
    std::fseek(file, controlFileOffset, SEEK_SET);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    // Only whole lines; a line still being written waits for the next poll.
    const size_t end = text.rfind('\n');
    if (end == std::string::npos)
        return;
    controlFileOffset += static_cast<long>(end + 1);
    std::istringstream lines(text.substr(0, end + 1));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::lock_guard lock(pendingMutex);
        pendingLines.push_back(line);
    }
    takePendingLines();
}

LRESULT CALLBACK tableProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, tableBrush);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONUP:
        reportClick("left", lParam);
        return 0;
    case WM_RBUTTONUP:
        reportClick("right", lParam);
        return 0;
    case WM_ACTIVATE:
        // Tests check that clicks on a cover leave the table active.
        report(LOWORD(wParam) == WA_INACTIVE ? "deactivated" : "activated");
        return DefWindowProcA(window, message, wParam, lParam);
    case kControlMessage:
        takePendingLines();
        return 0;
    case WM_TIMER:
        if (wParam == kPollTimer)
            pollControlFile();
        else if (wParam == kDragTimer)
            dragStep();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Standard input, when there is one, feeds control lines to the window.
void readStandardInput()
{
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        {
            std::lock_guard lock(pendingMutex);
            pendingLines.push_back(line);
        }
        PostMessageA(tableWindow, kControlMessage, 0, 0);
    }
}

bool parseOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (name == "--title")
            options.title = value;
        else if (name == "--x")
            options.x = std::atoi(value);
        else if (name == "--y")
            options.y = std::atoi(value);
        else if (name == "--width")
            options.width = std::atoi(value);
        else if (name == "--height")
            options.height = std::atoi(value);
        else if (name == "--colour") {
            const unsigned long rgb = std::strtoul(value, nullptr, 16);
            options.colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        } else if (name == "--control")
            options.controlFile = value;
        else if (name == "--info")
            options.infoFile = value;
        else
            return false;
    }
    return options.width > 0 && options.height > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!parseOptions(argc, argv)) {
        std::fputs("usage: testtable [--title T] [--x X] [--y Y] [--width W] [--height H] [--colour RRGGBB] "
                   "[--control FILE] [--info FILE]\n",
                   stderr);
        return 2;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    tableBrush = CreateSolidBrush(options.colour);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = tableProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "GlimmerstackTestTable";
    RegisterClassA(&windowClass);

    RECT frame{0, 0, options.width, options.height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    tableWindow = CreateWindowExA(0, windowClass.lpszClassName, options.title.c_str(), WS_OVERLAPPEDWINDOW, options.x,
                                  options.y, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  instance, nullptr);
    if (!tableWindow) {
        std::fprintf(stderr, "testtable: cannot create the window (error %lu)\n", GetLastError());
        return 1;
    }
    ShowWindow(tableWindow, SW_SHOWNORMAL);
    UpdateWindow(tableWindow);
    moveClientTo(options.x, options.y);
    if (!options.controlFile.empty())
        SetTimer(tableWindow, kPollTimer, 50, nullptr);
    report("ready");

    std::thread input(readStandardInput);
    input.detach(); // blocked in a read until the process ends

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::fflush(stdout);
    // The input thread may still sit in its read: end the process without waiting for it.
    ExitProcess(0);
}
