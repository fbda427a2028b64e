#include "overlay/CoverSchedule.h"

#include "overlay/HudRegistry.h"
#include "overlay/TableHud.h"
#include "platform/OverlayPlatform.h"

namespace {

// A few frames: longer than the gaps within a burst of repaints or while a
// table is resized, short enough that the bitmap is gone soon after.
constexpr uint32_t kPaintMemoryQuietMs = 50;

} // namespace

CoverSchedule::CoverSchedule(OverlayPlatform& windows, CoverSchedulePlatform& platform)
    : windows_(windows), platform_(platform)
{
}

uint32_t CoverSchedule::now() const { return windows_.tickCount(); }

void CoverSchedule::addCover(uint32_t hudKey, WindowHandle table, uint32_t tableProcessId, uint32_t periodMs)
{
    watch_.watch(hudKey, table, tableProcessId, platform_);
    clock_.add(hudKey, periodMs, now());
    // The first step is due at once; arming here also covers a clock that had
    // nothing to run before this cover.
    platform_.armClock(clock_.armNext(now()));
}

void CoverSchedule::retryCover(uint32_t hudKey, uint32_t delayMs)
{
    // No watch on the table yet: nothing it does matters before the cover is there.
    clock_.add(hudKey, delayMs, now(), delayMs);
    platform_.armClock(clock_.armNext(now()));
}

void CoverSchedule::removeCover(uint32_t hudKey)
{
    clock_.remove(hudKey);
    // The GUI thread releases the table's hook at its next run; wake it, since
    // the last cover gone leaves its timer stopped.
    if (watch_.unwatch(hudKey))
        platform_.wakeClock();
}

void CoverSchedule::requestFrame(uint32_t hudKey)
{
    if (clock_.requestFrame(hudKey, now()))
        platform_.wakeClock();
}

void CoverSchedule::requestFollow(uint32_t hudKey)
{
    if (clock_.requestFollow(hudKey, now()))
        platform_.wakeClock();
}

void CoverSchedule::requestFrameForAll()
{
    // Called from inside item setters: a frame missed here is shown by the
    // next tick, so nothing may escape to the item's caller.
    try {
        if (!clock_.isEmpty() && clock_.requestFrameForAll(now()))
            platform_.wakeClock();
    } catch (...) {
    }
}

void CoverSchedule::run()
{
    for (uint32_t key : clock_.takeDue(now())) {
        if (auto hud = HudRegistry::find(key))
            hud->update(); // the step reports its own failures and never throws
        else
            removeCover(key);
    }
    // The painting memory is kept while repaints follow each other and goes
    // back to the system once they stop: the clock then runs once more for it.
    const bool keptPaintMemory = windows_.trimCoverPaint(now(), kPaintMemoryQuietMs);
    watch_.prune(platform_);
    int next = clock_.armNext(now());
    if (keptPaintMemory && (next < 0 || next > static_cast<int>(kPaintMemoryQuietMs)))
        next = static_cast<int>(kPaintMemoryQuietMs);
    platform_.armClock(next);
}

void CoverSchedule::lookAtForegroundTable()
{
    // A player drags the table they work with: the window manager makes it the
    // foreground window first. Without location events from the system (Wine
    // reports none for other processes' windows), a short drag would
    // otherwise end before the covers' one-second tick noticed it. The look is
    // one question about that table each tick, its window rectangle (a move and
    // a resize from any edge both change it; the step reads the client area);
    // its covers get a step only when it moved, or when another table came in front.
    if (clock_.isEmpty())
        return;
    ForegroundLook& last = foreground_;
    const WindowHandle table = platform_.foregroundWindow();
    const std::vector<uint32_t> keys = watch_.hudsOn(table);
    Rect window;
    if (keys.empty() || !windows_.windowRect(table, window)) {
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

void CoverSchedule::onWindowEvent(const ObservedWindowEvent& event)
{
    for (uint32_t key : watch_.hudsFor(event))
        requestFrame(key);
}

