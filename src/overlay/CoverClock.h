#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/Guarded.h"

// When each cover's update step runs. One clock drives every cover, and ticks
// fall on a common beat, so two dozen idle covers cost one wake-up per tick
// rather than one each.
//
// Every cover has a safety tick (its period) and may ask for a frame: a step
// as soon as possible but at most one per frame, however many requests come.
// The clock keeps no thread of its own: the GUI thread calls takeDue when the
// platform's timer fires or when a request woke it, and arms the timer for
// untilNext afterwards. Times are the system's millisecond tick count; the
// arithmetic is wrap-safe.
class CoverClock {
public:
    static constexpr uint32_t frameMs = 16;
    // The spacing of the steps that follow a table on the move: the system
    // timer's shortest period. A drag moves the table about once a frame, and
    // a cover stepping at the same rate drifts against it by up to a whole
    // frame; stepping faster keeps it within part of one.
    static constexpr uint32_t followMs = 10;

    // GUI thread. The cover's first step is due firstInMs from now (at once by default).
    void add(uint32_t key, uint32_t periodMs, uint32_t now, uint32_t firstInMs = 0);
    void remove(uint32_t key);
    bool contains(uint32_t key) const;
    bool isEmpty() const;
    // The cover's tick; 0 when the clock does not run it.
    uint32_t periodOf(uint32_t key) const;

    // Any thread: the cover has something new to show. True when the GUI
    // thread must be woken for it: the step comes earlier than anything the
    // clock is armed for and no wake-up is on its way yet. A burst of requests
    // therefore wakes the GUI thread once and costs one step.
    bool requestFrame(uint32_t key, uint32_t now);
    // The same for every cover; true when the GUI thread must be woken.
    bool requestFrameForAll(uint32_t now);
    // A step for a cover whose table is on the move: as requestFrame, but at
    // most followMs after the last step, and brought forward when a frame was
    // requested for later.
    bool requestFollow(uint32_t key, uint32_t now);

    // GUI thread: the keys whose step is due, oldest first; their next safety
    // tick is counted from now and pending frame requests are consumed.
    std::vector<uint32_t> takeDue(uint32_t now);

    // GUI thread, after the due steps ran: milliseconds until the next due step
    // (0 when one is due already), or -1 when the clock has nothing to run. The
    // caller arms its timer for this; the clock remembers it.
    int armNext(uint32_t now);

private:
    struct Entry {
        uint32_t periodMs = 1000;
        uint32_t lastRun = 0;
        uint32_t tickDue = 0;
        bool frameRequested = false;
        uint32_t frameDue = 0;
    };

    static uint32_t dueOf(const Entry& entry);
    static bool reached(uint32_t due, uint32_t now) { return static_cast<int32_t>(now - due) >= 0; }

    struct State {
        std::map<uint32_t, Entry> entries;
        // From takeDue to armNext the GUI thread is running steps: it arms the
        // timer afterwards for whatever was requested meanwhile, so nobody wakes it.
        bool running = false;
        bool armed = false;
        uint32_t armedFor = 0;
        bool wakePending = false;
    };
    static bool requestLocked(State& state, Entry& entry, uint32_t now, uint32_t spacingMs);

    Guarded<State> state_;
};
