#pragma once

#include <cstdint>

#include "core/Geometry.h"
#include "items/ItemPorts.h"
#include "overlay/CoverClock.h"
#include "overlay/TableWatch.h"
#include "platform/CoverSchedulePlatform.h"

class OverlayPlatform;

// The schedule of every cover's update steps: one clock for all covers (their
// safety ticks and requested frames) and the watch on their tables. The
// program makes the one schedule, hands it to the HUDs through their ports and
// to the main frame for its tick, and takes it down after the last of them:
// after every HUD, the pointer monitor's thread and the main frame are gone,
// and after the platform's clock stopped telling it (CoverScheduleRunner).
// The platform's timer and wake-up call run() on the GUI thread.
class CoverSchedule {
public:
    // windows: the tick count, the table reads and the painting memory;
    // platform: the clock's timer and wake-up, the window-event hooks and the foreground window.
    CoverSchedule(OverlayPlatform& windows, CoverSchedulePlatform& platform);
    CoverSchedule(const CoverSchedule&) = delete;
    CoverSchedule& operator=(const CoverSchedule&) = delete;

    // GUI thread: the HUD's cover is up; its steps run every periodMs from now on.
    void addCover(uint32_t hudKey, WindowHandle table, uint32_t tableProcessId, uint32_t periodMs);
    // GUI thread: the system refused the HUD's cover; its step, which tries again,
    // runs in delayMs and then every delayMs, until the cover is up (addCover) or
    // the HUD is gone (removeCover).
    void retryCover(uint32_t hudKey, uint32_t delayMs);
    // Any thread: the cover went; no more steps are run for it.
    void removeCover(uint32_t hudKey);
    // Any thread: run the HUD's step soon, at most once per frame however often asked.
    void requestFrame(uint32_t hudKey);
    // GUI thread: the HUD's table is on the move; its next step comes at the
    // follow's pace (CoverClock::followMs after the last).
    void requestFollow(uint32_t hudKey);

    // Any thread: every cover gets a frame (an item marked itself changed; the
    // change scan of each step finds the HUD that shows it).
    void requestFrameForAll();

    // GUI thread: runs the due steps and arms the timer for the next.
    void run();
    // GUI thread, on the main frame's tick: the table the user works with (the
    // foreground window) gets a step when it moved since the last tick, so a drag
    // that began since is followed within a tick where the system reports no
    // table moves.
    void lookAtForegroundTable();
    // GUI thread: a watched process's window changed; a covered table's HUD gets a frame.
    void onWindowEvent(const ObservedWindowEvent& event);

    // For tests.
    CoverClock& clock() { return clock_; }
    TableWatch& watch() { return watch_; }

private:
    // Where the table in front's window was at the main tick's last look.
    struct ForegroundLook {
        WindowHandle table = 0;
        Rect window;
    };

    uint32_t now() const;

    OverlayPlatform& windows_;
    CoverSchedulePlatform& platform_;
    CoverClock clock_;
    TableWatch watch_;
    ForegroundLook foreground_; // GUI thread only
};

// The items' change listener the program hands down: an item's own change
// (a notes icon's new notes) asks every cover for a frame.
class CoverFrameRequests final : public ItemChangeListener {
public:
    explicit CoverFrameRequests(CoverSchedule& covers) : covers_(covers) {}
    void itemChanged() override { covers_.requestFrameForAll(); }

private:
    CoverSchedule& covers_;
};

// What the clock and the window hooks tell, the program hands to the
// schedule: the clock runs the due steps, a table's change asks for a frame.
class CoverScheduleRunner final : public CoverClockListener {
public:
    explicit CoverScheduleRunner(CoverSchedule& covers) : covers_(covers) {}
    void clockFired() override { covers_.run(); }
    void windowChanged(const ObservedWindowEvent& event) override { covers_.onWindowEvent(event); }

private:
    CoverSchedule& covers_;
};
