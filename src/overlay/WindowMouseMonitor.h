#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Geometry.h"
#include "core/Guarded.h"

class OverlayPlatform;
class PointerPlatform;
class TableHud;

// Polls the pointer every 10 ms (where the system reports pointer events, on
// each event instead) for the covers of tables whose program may keep
// pointer messages from the cover ("OnGame" tables) and calls the HUD's pointer
// handlers as the cover's own messages would; it also serves the open popup and
// menu windows. Buttons are level-checked each pass: a press and release that
// both fall between two passes are not seen.
//
// One monitor thread runs while at least one cover is registered. Registering
// and removing are serialised with the thread's start and stop request, so a
// cover that registers while the last one is being removed always gets a
// running monitor. Neither ever waits for the thread: a HUD's stop must not
// hold up the GUI thread or the client's channel, and the system may take its
// time to take a pointer hook down. A stopped thread finishes on its own; the
// next monitor thread waits for it before it hooks the pointer, and the exit
// waits for it in endRetired.
class WindowMouseMonitor {
public:
    static constexpr int kPollMs = 10;
    // Where the system reports pointer events, the longest a pointer at rest
    // goes without a pass: a net for an event the system failed to report.
    static constexpr int kRestMs = 250;

    // Any thread, without waiting for a polling pass: the thread takes the
    // cover over at its next pass. Starts the thread when none runs, over the
    // system's windows and pointer the HUD hands in (every HUD has the same).
    static void addCover(uint32_t hudKey, WindowHandle cover, OverlayPlatform& windows, PointerPlatform& pointer);
    // Ends the HUD's registration without waiting for a pass in progress (its
    // HUD is looked up by key, so a pass finds none once the HUD is gone). The
    // thread is asked to end with the last cover; this does not wait for it.
    static void removeHud(uint32_t hudKey);
    // Waits until a thread asked to end has ended (on the GUI thread while
    // dispatching what other threads send it): for the orderly exit.
    static void endRetired();
    static bool isRunning();
    // How many covers the running monitor holds (polled or not yet taken over).
    static int coverCount();

    struct MonitoredCover {
        uint32_t hudKey = 0;
        WindowHandle cover = 0;
        bool leftDown = false;  // the button states last reported for this cover
        bool rightDown = false;
    };

    WindowMouseMonitor(OverlayPlatform& windows, PointerPlatform& pointer) : windows_(windows), pointer_(pointer) {}
    WindowMouseMonitor(const WindowMouseMonitor&) = delete;
    WindowMouseMonitor& operator=(const WindowMouseMonitor&) = delete;

    void add(uint32_t hudKey, WindowHandle cover);
    // True when the HUD was registered. The next pass lets go of its entry.
    bool remove(uint32_t hudKey);
    // Registered covers, whether the thread has taken them over yet or not.
    int count();
    // One polling pass, as the thread runs it every 10 ms (or on pointer
    // events); tests call it directly.
    void pass();
    // True while passes must come every kPollMs even without pointer events.
    bool needsPolling();
    PointerPlatform& pointer() { return pointer_; }

private:
    friend class MonitorThread;

    static constexpr const char* kLogCategory = "WindowMouseMonitor";
    // A pass or the thread failed: one error line, and the monitor goes on.
    static void logException(const char* what);

    // Moves the newly registered covers in and lets go of the removed ones;
    // true when covers came.
    bool takeNewCovers();
    static bool popupOrMenuOpen();
    void serveCover(MonitoredCover& entry, TableHud& hud, Point tablePoint, Point screen, bool left, bool right);
    void serveWindows(Point screen, WindowHandle under, bool left);

    // What other threads registered and removed since the last pass took it.
    struct Registrations {
        std::vector<MonitoredCover> pending;
        std::vector<uint32_t> removed;    // keys whose entries the next pass drops
        std::vector<uint32_t> registered; // every key added and not removed
    };
    OverlayPlatform& windows_;
    PointerPlatform& pointer_;
    Guarded<Registrations> registrations_;
    std::atomic<bool> newCovers_{false};
    std::vector<MonitoredCover> monitored_; // the pass's own
    struct PointerState {
        Point screen;
        bool left = false;
        bool right = false;
        friend bool operator==(const PointerState&, const PointerState&) = default;
    };
    // What the last full pass saw; only the pass touches it.
    PointerState last_{{-1000000, -1000000}, false, false};
};
