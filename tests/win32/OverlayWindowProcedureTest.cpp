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
#include "platform/win32/Win32Platform.h"

namespace {

// Records what the real window procedure delivers; throws on a paint.
class RecordingObject : public WindowObject {
public:
    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override
    {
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
        installWin32Platform();
        registerWindowClassesOnce();
        resetLogForTesting();
        directory_ = std::filesystem::temp_directory_path() / formatText("hud-procedure-%lu", GetCurrentProcessId());
        std::filesystem::create_directories(directory_);
        logPath_ = directory_ / "GlimmerstackHud.log";
        setLogFile(logPath_.string());
    }

    void TearDown() override
    {
        resetLogForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::string logText()
    {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path directory_;
    std::filesystem::path logPath_;
};

TEST_F(OverlayWindowProcedure, LinksAtCreationTranslatesGuardsAndUnlinksAtDestruction)
{
    auto object = std::make_shared<RecordingObject>();
    const uint32_t key = WindowObjects::add(object);
    int lastError = 0;
    const WindowHandle handle =
        overlayPlatform().createOverlayWindow(OverlayWindowKind::Popup, 0, {40, 40, 10, 10}, key, lastError);
    ASSERT_NE(handle, 0u) << lastError;
    HWND window = reinterpret_cast<HWND>(handle);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), static_cast<LONG_PTR>(key));

    // Points left of and above the window arrive negative.
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 5));
    SendMessageA(window, WM_RBUTTONDOWN, 0, MAKELPARAM(7, static_cast<WORD>(-2)));
    SendMessageA(window, WM_TIMER, 1, 0);
    SendMessageA(window, WM_PAINT, 0, 0);
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    DestroyWindow(window);

    using Kind = WindowEvent::Kind;
    std::vector<WindowEvent> seen;
    for (const WindowEvent& event : object->events)
        if (event.kind != Kind::CaptureLost && event.kind != Kind::FocusLost)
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
    EXPECT_NE(log.find(formatText("[WPC (Error)] Exception: paint failed (0x%08x, 0x0000000f, 0x00000000, 0x00000000)",
                                  static_cast<unsigned>(handle))),
              std::string::npos)
        << log;
    EXPECT_EQ(WindowObjects::find(key), nullptr) << "the destroyed window's entry is gone";
}

} // namespace

TEST_F(OverlayWindowProcedure, OnlyTheMenuTakesTheActivationOnAClick)
{
    const struct {
        OverlayWindowKind kind;
        LRESULT answer;
    } cases[] = {{OverlayWindowKind::Cover, MA_NOACTIVATE},
                 {OverlayWindowKind::Tooltip, MA_NOACTIVATE},
                 {OverlayWindowKind::Popup, MA_NOACTIVATE},
                 {OverlayWindowKind::Menu, MA_ACTIVATE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        int lastError = 0;
        const WindowHandle handle = overlayPlatform().createOverlayWindow(c.kind, 0, {40, 40, 10, 10}, 0, lastError);
        ASSERT_NE(handle, 0u) << lastError;
        HWND window = reinterpret_cast<HWND>(handle);
        EXPECT_EQ(SendMessageA(window, WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), c.answer);
        DestroyWindow(window);
    }
}
