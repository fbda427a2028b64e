/*
 * Drives real overlay windows through the window procedure with sent messages and checks the
 * events that reach the linked object, the log, the window rectangle and the answer about
 * activation. The fixture installs the platform, registers the window classes and sends the log to
 * a directory named after the process. Messages sent to a window of the same thread are handled
 * before SendMessageA returns, so results can be checked straight away. One test asks the platform
 * about DPI and monitors instead of sending messages.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Log.h"
#include "overlay/WindowClasses.h"
#include "platform/OverlayPlatform.h"
#include "platform/WindowObject.h"
#include "platform/WindowObjects.h"
#include "platform/win32/Win32Displays.h"
#include "platform/win32/Win32Platform.h"

namespace {

// Records what the real window procedure delivers; throws on a paint.
class RecordingObject : public WindowObject {
public:
    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override
    {
        // Stored before the throw, so that a paint that fails still shows in the list.
        events.push_back(event);
        if (event.kind == WindowEvent::Kind::Paint)
            throw std::runtime_error("paint failed");
        return false;
    }
    const char* errorCategory() const override { return "WPC (Error)"; }

    std::vector<WindowEvent> events;
};

class OverlayWindowProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform has to be installed before overlayPlatform() is asked to register the
        // classes.
        installWin32Platform();
        registerWindowClassesOnce(overlayPlatform());
        resetLogForTesting();
        directory_ = std::filesystem::temp_directory_path() / formatText("hud-procedure-%lu", GetCurrentProcessId());
        std::filesystem::create_directories(directory_);
        logPath_ = directory_ / "GlimmerstackHud.log";
        setLogFile(logPath_.string());
    }

    void TearDown() override
    {
        // The log is reset before the directory goes, because Windows may refuse to delete a file
        // that is still open. The error code overload keeps a failed removal from throwing.
        resetLogForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::string logText()
    {
        // Opens the file afresh on each call; a file that cannot be opened gives an empty text.
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A popup window linked to a new recording object (object_, key_); 0 (reported) when it cannot be made.
    WindowHandle recordedPopup()
    {
        // The fixture keeps its own reference, so the recorded events can still be read after the
        // window is destroyed.
        object_ = std::make_shared<RecordingObject>();
        key_ = WindowObjects::add(object_);
        int lastError = 0;
        const WindowHandle handle =
            overlayPlatform().createOverlayWindow(OverlayWindowKind::Popup, 0, {40, 40, 10, 10}, key_, lastError);
        // An ASSERT cannot be used in a function that returns a value, so callers must check the
        // handle themselves.
        EXPECT_NE(handle, 0u) << "CreateWindow failed: " << lastError;
        return handle;
    }

    std::shared_ptr<RecordingObject> object_;
    uint32_t key_ = 0;

    std::filesystem::path directory_;
    std::filesystem::path logPath_;
};

TEST_F(OverlayWindowProcedure, LinksAtCreationTranslatesGuardsAndUnlinksAtDestruction)
{
    const WindowHandle handle = recordedPopup();
    ASSERT_NE(handle, 0u);
    HWND window = reinterpret_cast<HWND>(handle);
    const auto& object = object_;
    const uint32_t key = key_;
    // The window carries the object's key, not a pointer to it.
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), static_cast<LONG_PTR>(key));

    // Points left of and above the window arrive negative.
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 5));
    // The coordinates travel as 16-bit words: -2 is sent as 0xFFFE and would arrive as 65534 if
    // the word were not sign-extended.
    SendMessageA(window, WM_RBUTTONDOWN, 0, MAKELPARAM(7, static_cast<WORD>(-2)));
    SendMessageA(window, WM_TIMER, 1, 0);
    SendMessageA(window, WM_PAINT, 0, 0);
    // Sent after the failing paint on purpose: it arrives only if the exception was stopped inside
    // the procedure.
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    DestroyWindow(window);

    using Kind = WindowEvent::Kind;
    // A loss of the mouse capture may come in between the messages sent here, so it is left out to
    // keep the indexes below fixed.
    std::vector<WindowEvent> seen;
    for (const WindowEvent& event : object->events)
        if (event.kind != Kind::CaptureLost)
            seen.push_back(event);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].kind, Kind::MouseMove);
    EXPECT_EQ(seen[0].point, (Point{-3, 5}));
    EXPECT_EQ(seen[1].kind, Kind::RightDown);
    EXPECT_EQ(seen[1].point, (Point{7, -2}));
    EXPECT_EQ(seen[2].kind, Kind::Timer);
    EXPECT_EQ(seen[2].timerId, 1u);
    EXPECT_EQ(seen[3].kind, Kind::Paint);
    EXPECT_EQ(seen[4].kind, Kind::LeftUp) << "the window carries on after an exception";
    EXPECT_EQ(seen[5].kind, Kind::Destroyed);

    const std::string log = logText();
    // The four numbers are the window, the message (0x0f is WM_PAINT) and its two parameters, both
    // sent as 0. The category in brackets is what errorCategory() returns.
    EXPECT_NE(log.find(formatText("[WPC (Error)] Exception: paint failed (0x%08x, 0x0000000f, 0x00000000, 0x00000000)",
                                  static_cast<unsigned>(handle))),
              std::string::npos)
        << log;
    // The fixture still owns the object here, so a null result means that the entry itself was
    // removed.
    EXPECT_EQ(WindowObjects::find(key), nullptr) << "the destroyed window's entry is gone";
}

TEST_F(OverlayWindowProcedure, DisplayAndScaleChangesArriveAsOneEventAndMoveNothing)
{
    HWND window = reinterpret_cast<HWND>(recordedPopup());
    ASSERT_NE(window, nullptr);
    RECT before{};
    GetWindowRect(window, &before);

    constexpr UINT kDpiChanged = 0x02E0;
    RECT suggested{0, 0, 300, 300};
    SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
    // This message carries the new DPI for both axes in its first parameter, 144 being 150 percent
    // of 96, and a pointer to the suggested window rectangle in its second.
    SendMessageA(window, kDpiChanged, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT after{};
    GetWindowRect(window, &after);
    DestroyWindow(window);

    int changes = 0;
    // Each comparison adds 0 or 1, so the two messages must give one event apiece.
    for (const WindowEvent& event : object_->events)
        changes += event.kind == WindowEvent::Kind::DisplayChanged;
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(EqualRect(&before, &after)) << "the suggested rectangle is not taken";
}

// Wine answers every DPI question with its one system DPI; on Windows the
// answer is per monitor. Either way it is the one a table's text is made for.
TEST_F(OverlayWindowProcedure, TablesAndMonitorsReportTheirDpiAndWorkAreas)
{
    // A plain window of a system class plays the table; it is never shown.
    HWND table = CreateWindowExA(0, "STATIC", "table", WS_POPUP, 10, 10, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(overlayPlatform().windowDpi(reinterpret_cast<WindowHandle>(table)), systemDpi());
    DestroyWindow(table);
    EXPECT_GE(systemDpi(), 96);

    std::vector<MonitorArea> monitors;
    ASSERT_TRUE(overlayPlatform().monitorAreas(monitors));
    ASSERT_FALSE(monitors.empty());
    bool primarySeen = false;
    for (const MonitorArea& monitor : monitors) {
        // The primary monitor has its top left corner at 0,0 in screen coordinates; others can lie
        // at negative ones.
        primarySeen = primarySeen || (monitor.bounds.x == 0 && monitor.bounds.y == 0);
        EXPECT_GE(monitor.workArea.x, monitor.bounds.x);
        EXPECT_GE(monitor.workArea.y, monitor.bounds.y);
        EXPECT_LE(monitor.workArea.right(), monitor.bounds.right());
        EXPECT_LE(monitor.workArea.bottom(), monitor.bounds.bottom());
        EXPECT_GT(monitor.workArea.width, 0);
    }
    EXPECT_TRUE(primarySeen);
}

} // namespace

// MA_NOACTIVATE leaves the window inactive but still lets the click through to it. No object is
// added for these windows, so the answer has to come without one.
TEST_F(OverlayWindowProcedure, NoOverlayWindowTakesTheActivationOnAClick)
{
    const struct {
        OverlayWindowKind kind;
        LRESULT answer;
    } cases[] = {{OverlayWindowKind::Cover, MA_NOACTIVATE},
                 {OverlayWindowKind::Tooltip, MA_NOACTIVATE},
                 {OverlayWindowKind::Popup, MA_NOACTIVATE},
                 {OverlayWindowKind::Menu, MA_NOACTIVATE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        int lastError = 0;
        const WindowHandle handle = overlayPlatform().createOverlayWindow(c.kind, 0, {40, 40, 10, 10}, 0, lastError);
        ASSERT_NE(handle, 0u) << lastError;
        HWND window = reinterpret_cast<HWND>(handle);
        // The second parameter packs the hit test result in the low word and the mouse message in
        // the high word.
        EXPECT_EQ(SendMessageA(window, WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), c.answer);
        DestroyWindow(window);
    }
}
