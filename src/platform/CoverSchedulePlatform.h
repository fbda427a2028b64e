#pragma once

#include <atomic>
#include <cstdint>

#include "core/Geometry.h"

// What the system reports about a watched process's windows.
struct ObservedWindowEvent {
    enum class Kind { LocationChanged, Destroyed, MinimizeStart, MinimizeEnd, Other };
    Kind kind = Kind::Other;
    WindowHandle window = 0;
    int32_t objectId = 0; // 0: the window itself (not its caret, cursor or a child object)
    int32_t childId = 0;  // 0: the object itself
};

// What the clock and the hooks tell on the GUI thread: the covers' schedule,
// which lives above this layer.
class CoverClockListener {
public:
    virtual ~CoverClockListener() = default;
    // The clock fired (its timer, or a wake-up another thread posted).
    virtual void clockFired() = 0;
    // A watched process's window changed.
    virtual void windowChanged(const ObservedWindowEvent& event) = 0;
};

// The GUI thread's means of running cover steps on time: one timer for every
// cover, a wake-up that other threads can post, and the system's reports of
// tables moving (out-of-context event hooks, where the system has them). The
// Win32 layer implements it for real; native tests record the calls.
class CoverSchedulePlatform {
public:
    virtual ~CoverSchedulePlatform() = default;
    // GUI thread: run the schedule after ms milliseconds, replacing any earlier
    // arming; -1 stops the timer.
    virtual void armClock(int ms) = 0;
    // Any thread: run the schedule on the GUI thread soon.
    virtual void wakeClock() = 0;
    // GUI thread: report location, destruction and minimise events of the
    // process's windows to the schedule. 0 when the system offers no such hook.
    virtual uintptr_t hookProcessWindows(uint32_t processId) = 0;
    virtual void unhookProcessWindows(uintptr_t hook) = 0;
    // GUI thread: the window the user works with now (0 when none).
    virtual WindowHandle foregroundWindow() = 0;

    // Start-up, before the clock is first armed: whom the clock and the hooks
    // tell. Until then (or after null) a firing clock or a reported event does
    // nothing. The listener outlives every message the GUI thread dispatches.
    void listen(CoverClockListener* listener) { listener_ = listener; }

protected:
    // For the implementation's clock and hooks, on the GUI thread.
    void tellClockFired()
    {
        if (CoverClockListener* listener = listener_.load())
            listener->clockFired();
    }
    void tellWindowChanged(const ObservedWindowEvent& event)
    {
        if (CoverClockListener* listener = listener_.load())
            listener->windowChanged(event);
    }

private:
    std::atomic<CoverClockListener*> listener_{nullptr};
};

// The installed bundle's (platform/Platform.h); throws when none is installed.
CoverSchedulePlatform& coverSchedulePlatform();

