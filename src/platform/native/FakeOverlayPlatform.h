#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Image.h"
#include "platform/CoverSchedulePlatform.h"
#include "platform/KeptSurface.h"
#include "platform/OverlayPlatform.h"
#include "platform/WindowEvent.h"

// A recording stand-in for the operating system's windows, for native tests
// and benchmarks. Tables are windows a test creates and then moves, resizes,
// minimises or closes; covers, tooltips, popups and menus are windows the code
// under test creates. A test delivers events to them as their window
// procedure would. Every presented repaint is kept as a top-down image. It
// also stands in for the cover schedule's timer, wake-up and window-event hooks.
class TrueTypeFace;

class FakeOverlayPlatform : public OverlayPlatform, public CoverSchedulePlatform {
public:
    // The system's error for a creation it refuses at its limits (ERROR_NOT_ENOUGH_MEMORY).
    static constexpr int kNotEnoughMemory = 8;

    struct Window {
        Point origin;        // client origin on the screen
        Size client;         // client size
        int frame = 0;       // the border around the client area (the window is that much larger)
        bool exists = true;
        bool iconic = false;
        bool visible = false;
        bool isCover = false;
        bool isOverlay = false; // any window the code under test created
        OverlayWindowKind kind = OverlayWindowKind::Cover;
        WindowHandle owner = 0;
        uint32_t link = 0;   // the window object's key
        int timerMs = 0;     // the cover timer's period; 0: no timer
        std::map<uintptr_t, int> timers; // every running timer's period by id
        std::string title;
        uint32_t processId = 0;
        bool hung = false;
    };

    FakeOverlayPlatform();

    WindowHandle addTable(Point origin, Size client, const std::string& title = "Table", uint32_t processId = 4242);
    void moveWindowTo(WindowHandle window, Point origin);
    // The handle now names a window of another process (the table closed and its handle was reused).
    void setProcessId(WindowHandle window, uint32_t processId);
    void resizeWindow(WindowHandle window, Size client);
    // The window's border around its client area (0 at first): as a table
    // that changes its frame in place, its client area moves while its window stays.
    void setFrame(WindowHandle window, int frame);
    void setIconic(WindowHandle window, bool iconic);
    void closeWindow(WindowHandle window);
    Window window(WindowHandle window);
    std::vector<WindowHandle> covers();
    // The newest cover that still exists, or 0.
    WindowHandle liveCover();

    // Delivers an event as the window's procedure would: through its link to
    // the window object, guarded; Destroyed also clears the link. Answers
    // whether the object consumed it.
    bool deliver(WindowHandle window, const WindowEvent& event);

    // What the code under test did, one line per call ("create", "move 10,20", ...).
    std::vector<std::string> calls();
    void clearCalls();


    // The last image presented to the cover, top-down; empty before the first.
    Image presented(WindowHandle cover);
    int presentCount();
    // The last picture painted into an ordinary window (tooltip, popup, menu), top-down.
    Image painted(WindowHandle window);
    // How many painting surfaces were made (the kept one is made anew only when it must grow or was discarded).
    // Repaints begun, whether or not they were presented.
    int paintCount() const { return paints_.load(); }
    int surfacesMade() const { return surface_.madeCount(); }
    // Gives the kept surface back, as the quiet trim does.
    void releaseSurfaceForTesting() { surface_.release(); }
    Size surfaceCapacity() const { return surface_.capacity(); }
    // Whether presenting keeps a copy of the pixels (benchmarks turn it off).
    void setKeepPresented(bool keep) { keepPresented_ = keep; }
    // Surfaces made from now on draw their text in this face (null: the test font).
    void setTextFace(TrueTypeFace* face) { textFace_ = face; }

    // Failure injection: the named call fails with the given last error.
    // Accepts "RegisterCover".."RegisterMenu", "CreateWindow", "GetDC",
    // "CreateCompatibleDC", "CreateDIBSection", "UpdateLayeredWindow", "LoadLibrary".
    void failCall(const std::string& call, int lastError);
    void clearFailures();

    // Threads that count as the GUI thread: the one that built the fake, or every thread.
    void setGuiThread(std::thread::id id);
    void advanceTicks(uint32_t ms) { ticks_ += ms; }
    // Whether sleeping moves the clock on (it does unless a test holds time still).
    void setSleepAdvancesTicks(bool advances) { sleepAdvances_ = advances; }
    int sleepCount() const { return sleeps_.load(); }
    // Monitors whose work area is the whole monitor.
    void setDisplays(Size primary, std::vector<Rect> monitors, bool known);
    void setMonitors(Size primary, std::vector<MonitorArea> monitors, bool known);
    // The DPI the system reports for a window; kDefaultDpi unless set.
    static constexpr int kDefaultDpi = 96;
    void setWindowDpi(WindowHandle window, int dpi);
    bool layeredLoaded();

    // The schedule's timer and hooks: kept apart from calls(), which records window calls.
    void armClock(int ms) override
    {
        armedMs_ = ms;
        armedAt_ = ticks_.load() + static_cast<uint32_t>(ms);
    }
    void wakeClock() override { ++wakes_; }
    uintptr_t hookProcessWindows(uint32_t processId) override;
    void unhookProcessWindows(uintptr_t hook) override;
    WindowHandle foregroundWindow() override
    {
        ++foregroundQuestions_;
        return foreground_.load();
    }
    void setForegroundWindow(WindowHandle window) { foreground_ = window; }
    int foregroundQuestions() const { return foregroundQuestions_.load(); }
    // The last arming: its delay (-1: stopped) and the tick at which it fires.
    int armedMs() const { return armedMs_.load(); }
    uint32_t armedAt() const { return armedAt_.load(); }
    int wakeCount() const { return wakes_.load(); }
    // "hook <pid>" / "unhook <pid>", in order.
    std::vector<std::string> hookCalls();
    // Whether hooking succeeds (the system has location events).
    void setHooksAvailable(bool available) { hooksAvailable_ = available; }
    // Whether handles carry a reuse count (a real system's full handles do).
    void setHandlesCountReuse(bool counted) { handlesCountReuse_ = counted; }
    // Questions asked about windows the code under test did not create (the
    // tables): each is a trip to the system on the real one.
    int tableQueries() const { return tableQueries_.load(); }
    // The last dirty rectangle presented to the cover.
    Rect presentedDirty(WindowHandle cover);

    // The stacking order (FakeWindowStacking.cpp). Like the system's, with one
    // band: a new window starts at the top; a window placed without
    // NoOwnerZOrder drags its owners up right below it, and one placed without
    // NoActivate becomes the active window.
    // Every window that still exists, the top one first.
    std::vector<WindowHandle> stacking();
    // The player brings a table to the front: it goes to the top with the
    // windows it owns (and theirs) above it, as the system keeps them; it is active.
    void raiseTable(WindowHandle table);
    WindowHandle activeWindow();
    // Every window-position call since the last clearCalls, in order (calls() has them described as "pos ...").
    std::vector<WindowPosition> positions();
    // Whether the window's thread has stopped taking its messages.
    void setHung(WindowHandle window, bool hung);

    bool isWindow(WindowHandle window) override;
    bool isIconic(WindowHandle window) override;
    bool readTableClient(WindowHandle window, TableState& state) override;
    bool handleCountsReuse(WindowHandle) override { return handlesCountReuse_.load(); }
    bool clientOrigin(WindowHandle window, Point& screenOrigin) override;
    bool clientSize(WindowHandle window, Size& size) override;
    bool windowRect(WindowHandle window, Rect& rect) override;
    std::string windowTitle(WindowHandle window) override;
    WindowClassFailure registerWindowClasses() override;
    WindowHandle createOverlayWindow(OverlayWindowKind kind, WindowHandle owner, const Rect& bounds,
                                     uint32_t objectKey, int& lastError) override;
    void linkWindow(WindowHandle window, uint32_t objectKey) override;
    void destroyWindow(WindowHandle window) override;
    void setWindowTimer(WindowHandle window, uintptr_t timerId, int periodMs) override;
    void killWindowTimer(WindowHandle window, uintptr_t timerId) override;
    void paintWindow(WindowHandle window, Size size, const std::function<void(Canvas&)>& painter) override;
    void invalidateWindow(WindowHandle window) override;
    Colour systemColour(SystemColour which) override;
    void moveCover(WindowHandle cover, Point topLeft) override;
    bool setWindowPosition(const WindowPosition& position, int& lastError) override;
    WindowHandle windowAbove(WindowHandle window) override;
    bool isHungWindow(WindowHandle window) override;
    std::unique_ptr<CoverPaint> beginCoverPaint(Size size, int& stage, PlatformFailure& failure) override;
    bool presentCover(WindowHandle cover, CoverPaint& paint, const Rect& destination, const Rect& dirty,
                      PlatformFailure& failure) override;
    bool trimCoverPaint(uint32_t now, uint32_t quietMs) override { return surface_.trim(now, quietMs); }
    bool loadLayeredUpdate(int& lastError) override;
    void unloadLayeredUpdate() override;
    uint32_t tickCount() override { return ticks_.load(); }
    void sleepMs(int milliseconds) override;
    Size primaryDisplaySize() override;
    bool monitorAreas(std::vector<MonitorArea>& monitors) override;
    int windowDpi(WindowHandle window) override;
    bool isGuiThread() override;
    uint32_t windowProcessId(WindowHandle window) override;

private:
    std::unique_ptr<PaintSurface> makeSurface(Size size, int& stage, PlatformFailure& failure);
    void record(std::string call);
    bool failing(const std::string& call, int& lastError);
    // The window's client area as the system reports it (a minimised window's
    // is off the screen and empty); counts the question when it is a table's.
    // Under the lock; null when the window is gone.
    const Window* query(WindowHandle window, Point& origin, Size& client);
    // Under the lock: the window leaves its place in the stacking order and goes in directly below `below` (0: the top).
    void restack(WindowHandle window, WindowHandle below);
    // Under the lock: whether the window is owned, directly or through others, by `owner`.
    bool ownedBy(WindowHandle window, WindowHandle owner) const;

    std::mutex mutex_;
    KeptSurface surface_;
    std::map<WindowHandle, Window> windows_;
    std::map<WindowHandle, Image> presented_;
    std::map<WindowHandle, Image> painted_;
    std::vector<std::string> calls_;
    std::map<std::string, int> failures_;
    WindowHandle nextHandle_ = 0x100;
    int presentCount_ = 0;
    bool layeredLoaded_ = false;
    Size primary_{1280, 1024};
    std::vector<MonitorArea> monitors_{{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}};
    std::map<WindowHandle, int> windowDpi_;
    bool monitorsKnown_ = true;
    std::atomic<uint32_t> ticks_{1000};
    std::atomic<bool> keepPresented_{true};
    std::atomic<TrueTypeFace*> textFace_{nullptr};
    std::atomic<bool> sleepAdvances_{true};
    std::atomic<int> sleeps_{0};
    std::atomic<int> armedMs_{-1};
    std::atomic<uint32_t> armedAt_{0};
    std::atomic<int> wakes_{0};
    std::atomic<WindowHandle> foreground_{0};
    std::atomic<int> foregroundQuestions_{0};
    std::atomic<int> paints_{0};
    std::atomic<bool> hooksAvailable_{true};
    std::atomic<bool> handlesCountReuse_{true};
    std::atomic<int> tableQueries_{0};
    std::vector<std::string> hookCalls_;
    std::map<WindowHandle, Rect> presentedDirty_;
    std::vector<WindowHandle> stack_; // the top one first; gone windows are skipped
    std::vector<WindowPosition> positions_;
    WindowHandle active_ = 0;
    std::thread::id guiThread_;
};
