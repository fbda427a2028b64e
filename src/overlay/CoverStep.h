#pragma once

#include <atomic>
#include <cstdint>

#include "core/Geometry.h"
#include "core/Guarded.h"
#include "overlay/FollowTracker.h"
#include "overlay/CoverPicture.h"
#include "overlay/HudIdentity.h"
#include "overlay/TableReader.h"
#include "overlay/TableResponse.h"

class CoverPaint;
class CoverSchedule;
class CoverWindow;
class HudItems;
class OverlayPlatform;
class PointerSession;

// The update step of one table's HUD: following the table (position, size,
// minimised, DPI, closed), placing the menu icon, repainting the cover and
// presenting only what changed, and carrying out a requested shut-down.
//
// Threads: the GUI thread (the covers' clock, the cover's own timer), and the
// owner's destruction on the command thread. Lock: the step lock, one step at
// a time, never waited for (a step that finds another running leaves, except
// for a HUD being destroyed); under it the step takes the HUD lock to draw.
// The cover's size has a lock of its own, as other threads read it.
class CoverStep {
public:
    CoverStep(const HudIdentity& identity, OverlayPlatform& windows, CoverSchedule& covers, HudFlags& flags,
              HudItems& items, CoverWindow& cover, PointerSession& pointer);

    void run();

    Size coverSize() const { return *coverSize_.lock(); }
    // The DPI the cover's text is drawn for: its table's; 0 until the first step saw the table.
    const std::atomic<int>& dpi() const { return dpi_; }
    bool isIconic() const { return iconic_.load(); }
    bool isFollowing() const { return following_.load(); }
    // How many repaints compared the items with what the cover shows (drawn or
    // not): what a refresh with nothing new still costs shows here.
    uint64_t repaintChecks() const { return repaintChecks_.load(); }
    // The adopted cover starts out as its table is.
    void startIconic(bool iconic) { iconic_ = iconic; }

private:
    // Inside a step only: what the cover shows, whether the table is on the
    // move, and the looks at the table.
    struct State {
        CoverPicture picture;
        FollowTracker follow;
        TableReader tableReader;
        TableResponse tableResponse;
        bool itemsClean = false; // the last scan found no flag set, when the change count was itemsCleanAt
        uint32_t itemsCleanAt = 0;
        bool surfaceRefused = false; // the last repaint got no surface
    };
    using Step = Guarded<State>::Access;

    // The step lock; a HUD being destroyed waits for a running step to end.
    Step enter();
    void runLocked(State& state, int& stage);
    // True when the table moved or changed size.
    bool followTable(int& stage, Point margin, const TableState& table);
    bool tableGone(const TableState& table);
    // Hides the cover while its table is minimised and shows it again after.
    void followMinimised(State& state, WindowHandle cover, bool tableIconic);
    // Takes the table's DPI when the step read one that differs; true when it changed.
    bool followDpi(const TableState& table);
    void placeMenuIcon(int& stage);
    // Takes the first changed flag among the items; skips the scan when no
    // item anywhere marked itself changed since a scan found them all clean.
    bool anItemChanged(State& state);
    // client: the table's client size, from the step's look at the table.
    void repaint(State& state, int& stage, Point margin, Size client);
    // True when the window took the dirty part of what was painted.
    bool present(int& stage, CoverPaint& paint, const Rect& dirty);
    void logFailure(const char* what, int stage, int itemId = -1);

    const HudIdentity& identity_;
    OverlayPlatform& windows_;
    CoverSchedule& covers_;
    HudFlags& flags_;
    HudItems& items_;
    CoverWindow& cover_;
    PointerSession& pointer_;

    Guarded<State> state_;
    Guarded<Size> coverSize_;
    // Written by the step, read by the commands, the pointer and the monitor.
    std::atomic<int> dpi_{0};
    std::atomic<bool> iconic_{false};
    std::atomic<bool> following_{false};
    std::atomic<uint64_t> repaintChecks_{0};
};
