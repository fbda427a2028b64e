#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PointerPlatform.h"

class FakeOverlayPlatform;

// A pointer for native tests: a test moves it, presses its buttons and says
// which window lies under which part of the screen. Conversions use the fake
// overlay platform's window origins (a cover's is its table's client origin
// minus the margin). Capture calls are recorded.
class FakePointerPlatform : public PointerPlatform {
public:
    explicit FakePointerPlatform(FakeOverlayPlatform& windows) : windows_(windows) {}

    void movePointer(Point screen);
    void setButton(PointerButton button, bool down);
    // The window under that screen area; a later area lies on top of earlier ones.
    void setWindowAt(const Rect& screenArea, WindowHandle window);
    // "capture 0x...", "release", in order.
    std::vector<std::string> captureCalls();
    void clearCaptureCalls();

    Point cursorPosition() override;
    bool buttonDown(PointerButton button) override;
    void setCapture(WindowHandle window) override;
    void releaseCapture() override;
    WindowHandle captureWindow() override;
    WindowHandle windowFromPoint(Point screen) override;
    Point clientToScreen(WindowHandle window, Point client) override;
    Point screenToClient(WindowHandle window, Point screen) override;
    int cursorHeight() override { return 32; }
    void closeOnClickOutside(WindowHandle window, bool on) override;
    // The windows whose outside clicks close them, in the order they were watched.
    std::vector<WindowHandle> watchedForOutsideClicks();
    // A left press at a screen point, as the system's outside-click watch sees
    // it: every watched window the point lies outside of is closed (destroyed).
    void pressLeftAt(Point screen);

    // Off (the default), the pointer reports no events and its users poll;
    // on, each move and button change wakes the thread that watches it.
    void reportEvents(bool on);
    std::unique_ptr<PointerEvents> watchPointerEvents() override;
    // The timeouts the watching thread has waited with, in order.
    std::vector<int> eventWaits();
    bool eventsWatched();
    int eventWatchers();
    // While held, giving the events back blocks, as a slow system's unhooking would.
    void holdEventsTeardown(bool hold);
    // True once a teardown is being held (within the time-out).
    bool waitForHeldTeardown(int timeoutMs);

private:
    struct Area {
        Rect screen;
        WindowHandle window;
    };
    Point origin(WindowHandle window);
    void reportEvent();

    // Shared with the watching thread's events, which may outlive a test's change.
    struct EventState {
        std::mutex mutex;
        std::condition_variable signal;
        bool signalled = false;
        int watchers = 0;
        bool holdTeardown = false;
        int teardownsHeld = 0;
        std::vector<int> waits;
    };
    class Events;
    std::shared_ptr<EventState> events_ = std::make_shared<EventState>();
    std::atomic<bool> reportsEvents_{false};

    FakeOverlayPlatform& windows_;
    std::mutex mutex_;
    Point position_;
    bool left_ = false;
    bool right_ = false;
    WindowHandle capture_ = 0;
    std::vector<WindowHandle> watched_;
    std::vector<Area> areas_;
    std::vector<std::string> captureCalls_;
};
