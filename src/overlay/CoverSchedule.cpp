#include "overlay/CoverSchedule.h"

#include <memory>

#include "overlay/CoverClock.h"
#include "overlay/HudRegistry.h"
#include "overlay/TableHud.h"
#include "overlay/TableWatch.h"
#include "platform/OverlayPlatform.h"

namespace {

// Where the foreground table's window was at the main tick's last look.
struct ForegroundLook {
    WindowHandle table = 0;
    Rect window;
};

struct State {
    CoverClock clock;
    TableWatch watch;
    ForegroundLook foreground;
};

// Never destroyed: the main frame's last tick may look at the schedule while
// the process's statics are going.
std::unique_ptr<State>& state()
{
    static auto* instance = new std::unique_ptr<State>(std::make_unique<State>());
    return *instance;
}

uint32_t now() { return overlayPlatform().tickCount(); }

// A few frames: longer than the gaps within a burst of repaints or while a
// table is resized, short enough that the bitmap is gone soon after.
constexpr uint32_t kPaintMemoryQuietMs = 50;

} // namespace

void CoverScheduleRunner::clockFired() { CoverSchedule::run(); }

void CoverScheduleRunner::windowChanged(const ObservedWindowEvent& event) { CoverSchedule::onWindowEvent(event); }

namespace CoverSchedule {

CoverClock& clock() { return state()->clock; }
TableWatch& watch() { return state()->watch; }

void addCover(uint32_t hudKey, WindowHandle table, uint32_t tableProcessId, uint32_t periodMs)
{
    CoverSchedulePlatform& platform = coverSchedulePlatform();
    watch().watch(hudKey, table, tableProcessId, platform);
    clock().add(hudKey, periodMs, now());
    // The first step is due at once; arming here also covers a clock that had
    // nothing to run before this cover.
    platform.armClock(clock().armNext(now()));
}

void removeCover(uint32_t hudKey)
{
    clock().remove(hudKey);
    // The GUI thread releases the table's hook at its next run; wake it, since
    // the last cover gone leaves its timer stopped.
    if (watch().unwatch(hudKey))
        coverSchedulePlatform().wakeClock();
}

void requestFrame(uint32_t hudKey)
{
    if (clock().requestFrame(hudKey, now()))
        coverSchedulePlatform().wakeClock();
}

void requestFollow(uint32_t hudKey)
{
    if (clock().requestFollow(hudKey, now()))
        coverSchedulePlatform().wakeClock();
}

void requestFrameForAll()
{
    // Called from inside item setters: a frame missed here is shown by the
    // next tick, so nothing may escape to the item's caller.
    try {
        if (!clock().isEmpty() && clock().requestFrameForAll(now()))
            coverSchedulePlatform().wakeClock();
    } catch (...) {
    }
}

void run()
{
    for (uint32_t key : clock().takeDue(now())) {
        if (auto hud = HudRegistry::find(key))
            hud->update(); // the step reports its own failures and never throws
        else
            removeCover(key);
    }
    // The painting memory is kept while repaints follow each other and goes
    // back to the system once they stop: the clock then runs once more for it.
    const bool keptPaintMemory = overlayPlatform().trimCoverPaint(now(), kPaintMemoryQuietMs);
    CoverSchedulePlatform& platform = coverSchedulePlatform();
    watch().prune(platform);
    int next = clock().armNext(now());
    if (keptPaintMemory && (next < 0 || next > static_cast<int>(kPaintMemoryQuietMs)))
        next = static_cast<int>(kPaintMemoryQuietMs);
    platform.armClock(next);
}

void lookAtForegroundTable()
{
    // A player drags the table they work with: the window manager makes it the
    // foreground window first. Without location events from the system (Wine
    // reports none for other processes' windows), a short drag would
    // otherwise end before the covers' one-second tick noticed it. The look is
    // one question about that table each tick, its window rectangle (a move and
    // a resize from any edge both change it; the step reads the client area);
    // its covers get a step only when it moved, or when another table came in front.
    if (clock().isEmpty())
        return;
    ForegroundLook& last = state()->foreground;
    const WindowHandle table = coverSchedulePlatform().foregroundWindow();
    const std::vector<uint32_t> keys = watch().hudsOn(table);
    Rect window;
    if (keys.empty() || !overlayPlatform().windowRect(table, window)) {
        last = {};
        return; // a table gone since is found by its own step
    }
    const bool rested = last.table == table && last.window == window;
    last = {table, window};
    if (rested)
        return;
    for (uint32_t key : keys)
        requestFrame(key);
}

void onWindowEvent(const ObservedWindowEvent& event)
{
    for (uint32_t key : watch().hudsFor(event))
        requestFrame(key);
}

} // namespace CoverSchedule

void CoverFrameRequests::itemChanged() { CoverSchedule::requestFrameForAll(); }

namespace CoverSchedule {

void resetForTesting() { state() = std::make_unique<State>(); }

} // namespace CoverSchedule
