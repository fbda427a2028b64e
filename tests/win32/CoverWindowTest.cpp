#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "core/ThreadIdentity.h"
#include "overlay/WindowClasses.h"
#include "platform/OverlayPlatform.h"
#include "platform/win32/OverlayWindowClasses.h"
#include "platform/win32/Win32Platform.h"
#include "LayeredTestPlatform.h"

namespace {

// A plain top-level window standing in for a table.
HWND makeTable()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "CoverWindowTestTable";
        RegisterClassA(&windowClass);
        registered = true;
    }
    return CreateWindowExA(0, "CoverWindowTestTable", "Table", WS_POPUP, 100, 100, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

class CoverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int lastError = 0;
        platform = installLayeredTestPlatform(lastError);
        ASSERT_TRUE(platform) << lastError;
        table = makeTable();
        ASSERT_TRUE(table);
        cover = platform->createCover(reinterpret_cast<WindowHandle>(table), {50, 50, 400, 300}, lastError);
        ASSERT_NE(cover, 0u) << lastError;
    }

    void TearDown() override
    {
        if (cover)
            DestroyWindow(reinterpret_cast<HWND>(cover));
        if (table)
            DestroyWindow(table);
        if (platform)
            platform->unloadLayeredUpdate();
    }

    OverlayPlatform* platform = nullptr;
    HWND table = nullptr;
    WindowHandle cover = 0;
};

TEST_F(CoverWindowTest, CoversTooltipsPopupsAndMenusNeverTakeTheActivationNorShowInTheTaskbar)
{
    struct Case {
        OverlayWindowKind kind;
        bool passive;
    };
    // The menu too: it closes on a click outside it, not on losing the focus.
    const Case cases[] = {{OverlayWindowKind::Tooltip, true}, {OverlayWindowKind::Popup, true},
                          {OverlayWindowKind::Menu, true}};
    for (const Case& c : cases) {
        int lastError = 0;
        HWND other = reinterpret_cast<HWND>(platform->createOverlayWindow(c.kind, reinterpret_cast<WindowHandle>(table),
                                                                          {10, 10, 20, 20}, 0, lastError));
        ASSERT_TRUE(other) << lastError;
        const LONG_PTR style = GetWindowLongPtrA(other, GWL_EXSTYLE);
        EXPECT_EQ((style & WS_EX_NOACTIVATE) != 0, c.passive) << static_cast<int>(c.kind);
        EXPECT_EQ((style & WS_EX_TOOLWINDOW) != 0, c.passive) << static_cast<int>(c.kind);
        EXPECT_EQ(SendMessageA(other, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(table),
                               MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)) == MA_NOACTIVATE,
                  c.passive)
            << static_cast<int>(c.kind);
        DestroyWindow(other);
    }

    HWND window = reinterpret_cast<HWND>(cover);
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_EX_LAYERED);
    EXPECT_TRUE(style & WS_EX_NOACTIVATE);
    EXPECT_TRUE(style & WS_EX_TOOLWINDOW) << "tool windows stay out of the taskbar and the window switcher";
    EXPECT_EQ(SendMessageA(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(table), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);

    // Shown, raised by a resize: the table stays active.
    ShowWindow(table, SW_SHOW);
    SetActiveWindow(table);
    platform->showCoverAboveTable(cover, reinterpret_cast<WindowHandle>(table));
    platform->resizeCover(cover, reinterpret_cast<WindowHandle>(table), {420, 320}, false);
    EXPECT_EQ(GetActiveWindow(), table);
}

// Where the desktop's window manager keeps the overlay windows they have a
// system menu, which under Wine is what makes the manager stack them with
// their table; elsewhere they are plain pop-ups. Either way nothing of a frame
// may show: no caption, no border, the whole window its client area, and no
// part of it that answers the pointer as a frame or a system-menu button.
TEST_F(CoverWindowTest, OverlayWindowsHaveNoFrameWithOrWithoutASystemMenu)
{
    for (bool managerKeepsWindows : {false, true}) {
        for (OverlayWindowKind kind : {OverlayWindowKind::Cover, OverlayWindowKind::Tooltip, OverlayWindowKind::Popup,
                                       OverlayWindowKind::Menu}) {
            const OverlayWindowClass& windowClass = overlayWindowClass(kind);
            HWND window = CreateWindowExA(windowClass.extendedStyle, windowClass.name, windowClass.title,
                                          overlayWindowStyle(managerKeepsWindows), 10, 10, 40, 30, table, nullptr,
                                          GetModuleHandleA(nullptr), nullptr);
            ASSERT_TRUE(window) << GetLastError();
            const std::string what = std::string(windowClass.name) + (managerKeepsWindows ? " kept" : " plain");
            const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
            EXPECT_EQ((style & WS_SYSMENU) != 0, managerKeepsWindows) << what;
            EXPECT_TRUE(style & WS_POPUP) << what;
            EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME), 0) << what;
            RECT outer{}, client{};
            GetWindowRect(window, &outer);
            GetClientRect(window, &client);
            EXPECT_EQ(outer.right - outer.left, client.right) << what;
            EXPECT_EQ(outer.bottom - outer.top, client.bottom) << what;
            for (POINT at : {POINT{outer.left, outer.top}, POINT{outer.left + 2, outer.top + 2},
                             POINT{outer.right - 1, outer.bottom - 1}})
                EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTCLIENT)
                    << what << " at " << at.x << "," << at.y;
            DestroyWindow(window);
        }
    }
}

// The Z-order as the system keeps it: a cover sits directly above its own
// table, under a table stacked over that one, through showing, resizing and a
// tooltip raised to the top; the tables keep their order and their activation,
// and placing the cover keeps its size.
TEST_F(CoverWindowTest, CoverStaysDirectlyAboveItsTableAndTheTablesKeepTheirOrder)
{
    const WindowHandle lower = reinterpret_cast<WindowHandle>(table);
    ShowWindow(table, SW_SHOWNA);
    HWND upper = makeTable();
    ASSERT_TRUE(upper);
    ShowWindow(upper, SW_SHOW);
    SetActiveWindow(upper);
    // Stacked: upper over table, and the cover (a new window) over both.
    auto above = [](HWND window) { return GetWindow(window, GW_HWNDPREV); };
    auto check = [&](const char* step) {
        EXPECT_EQ(above(table), reinterpret_cast<HWND>(cover)) << step;
        EXPECT_EQ(above(reinterpret_cast<HWND>(cover)), upper) << step;
        EXPECT_EQ(GetActiveWindow(), upper) << step;
    };
    SetWindowPos(reinterpret_cast<HWND>(cover), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    platform->showCoverAboveTable(cover, lower);
    check("shown");
    RECT bounds{};
    GetWindowRect(reinterpret_cast<HWND>(cover), &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 400) << "placing keeps the size";
    EXPECT_EQ(bounds.bottom - bounds.top, 300);

    platform->resizeCover(cover, lower, {420, 320}, false);
    check("resized, raised");
    platform->resizeCover(cover, lower, {440, 340}, true);
    check("resized in place");
    platform->hideCover(cover);
    platform->showCoverAboveTable(cover, lower);
    check("hidden and shown again");

    int lastError = 0;
    const WindowHandle tip =
        platform->createOverlayWindow(OverlayWindowKind::Tooltip, lower, {10, 10, 10, 10}, 0, lastError);
    ASSERT_NE(tip, 0u) << lastError;
    platform->moveWindow(tip, {120, 120, 60, 20});
    platform->showWindow(tip, CoverShow::ShowNoActivate);
    EXPECT_EQ(GetWindow(upper, GW_HWNDPREV), reinterpret_cast<HWND>(tip)) << "a tooltip opens over everything";
    check("tooltip opened");
    DestroyWindow(reinterpret_cast<HWND>(tip));
    DestroyWindow(upper);
}

TEST_F(CoverWindowTest, RepaintsShareOneKeptBitmapAndPresentTheirDirtyPart)
{
    platform->resizeCover(cover, reinterpret_cast<WindowHandle>(table), {400, 300}, true);
    int stage = 0;
    PlatformFailure failure;
    uint32_t* first = nullptr;
    {
        auto paint = platform->beginCoverPaint({400, 300}, stage, failure);
        ASSERT_TRUE(paint) << failure.call << " " << failure.lastError;
        first = paint->pixels().base;
        paint->pixels().at(10, 10) = 0xFF0000FF;
        EXPECT_TRUE(platform->presentCover(cover, *paint, {50, 50, 400, 300}, {0, 0, 400, 300}, failure))
            << failure.lastError;
    }
    {
        // A smaller cover is served by the same bitmap, as the last repaint
        // left it (the repaint clears what its record says is there).
        auto paint = platform->beginCoverPaint({200, 100}, stage, failure);
        ASSERT_TRUE(paint);
        EXPECT_EQ(paint->pixels().base, first);
        EXPECT_EQ(paint->pixels().at(10, 10), 0xFF0000FFu);
        EXPECT_EQ(stage, 103);
        paint->pixels().at(40, 40) = 0xFF00FF00;
        EXPECT_TRUE(platform->presentCover(cover, *paint, {50, 50, 400, 300}, {32, 32, 32, 32}, failure))
            << failure.lastError;
    }
    {
        // A larger one grows it.
        auto paint = platform->beginCoverPaint({500, 300}, stage, failure);
        ASSERT_TRUE(paint);
        EXPECT_EQ(paint->pixels().width, 500);
    }
}

} // namespace

namespace {

// The error lines of the log, each without its error number, which must be set.
std::vector<std::string> errorLinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const size_t error = line.find(" (GetLastError: ");
        if (line.find("(Error)") == std::string::npos || error == std::string::npos)
            continue;
        EXPECT_EQ(line.find(" (GetLastError: 0)"), std::string::npos) << line;
        lines.push_back(line.substr(line.find("][") + 1, error - line.find("][") - 1));
    }
    return lines;
}

} // namespace

// Every window call that can leave a window without its piece (a timer, its
// link, its place, its close) says so in the log with the error, instead of
// failing silently. A handle that names no window makes each of them fail.
TEST_F(CoverWindowTest, FailedWindowCallsAreLogged)
{
    const std::string log = (std::filesystem::temp_directory_path() / "cover-window-calls.log").string();
    std::filesystem::remove(log);
    resetLogForTesting();
    setLogFile(log);
    const WindowHandle gone = 0x7FFF1234;
    platform->setWindowTimer(gone, 1, 1000);
    platform->linkWindow(gone, 5);
    platform->moveWindow(gone, {1, 2, 3, 4});
    platform->resizeCover(gone, reinterpret_cast<WindowHandle>(table), {10, 10}, true);
    platform->showCoverAboveTable(gone, reinterpret_cast<WindowHandle>(table));
    std::thread([&] { platform->destroyWindow(gone); }).join(); // posted from another thread
    resetLogForTesting();
    const std::string tail = " failed for window 0x7fff1234";
    EXPECT_EQ(errorLinesOf(log),
              (std::vector<std::string>{"[WindowUpdaterServer (Error)] SetTimer" + tail,
                                        "[WindowUpdaterServer (Error)] SetWindowLongPtr" + tail,
                                        "[WindowUpdaterServer (Error)] SetWindowPos" + tail,
                                        "[WindowUpdaterServer (Error)] SetWindowPos" + tail,
                                        "[WindowUpdaterServer (Error)] SetWindowPos" + tail,
                                        "[WindowUpdaterServer (Error)] PostMessage(WM_CLOSE)" + tail}));
    std::filesystem::remove(log);
}
