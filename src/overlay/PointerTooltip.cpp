// The hover on a table's cover: a pointer resting on an item with a tooltip
// opens the tooltip when its timer fires, on the GUI thread; the update step
// has no part in it.
#include "overlay/PointerSession.h"

#include "overlay/CoverWindow.h"
#include "overlay/HudItems.h"
#include "overlay/HudRegistry.h"
#include "overlay/OverlayLock.h"
#include "overlay/TableHud.h"
#include "overlay/WindowToolTip.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"

namespace {

constexpr int kHoverRestMs = 300;

bool reached(uint32_t due, uint32_t now) { return static_cast<int32_t>(now - due) >= 0; }

} // namespace

void PointerSession::startRest(Point p)
{
    // Hover gives up at once when the HUD is busy: pointer moves never wait.
    const auto found = items_.tooltipAt(p, tableClientSize(), 0);
    if (!found || !found->first.item || found->second.empty())
        return;
    const Point at = ports_.pointer.cursorPosition();
    OverlayPlatform& platform = ports_.windows;
    {
        auto state = state_.lock();
        if (at == state->hoverPoint)
            return;
        state->hovered = found->first.item;
        // 0 means "none pending", so a due time that wraps to 0 becomes 1.
        const uint32_t due = platform.tickCount() + kHoverRestMs;
        state->tooltipDue = due != 0 ? due : 1;
        state->hoverPoint = at;
        state->hoverText = found->second;
    }
    if (onGuiThread()) {
        if (const WindowHandle cover = cover_.handle())
            platform.setWindowTimer(cover, kTooltipTimerId, kHoverRestMs);
        return;
    }
    // Timers belong to the GUI thread: it arms this one for the rest that is left.
    const uint32_t key = identity_.key;
    ports_.gui.queueTask([key] {
        if (const auto hud = HudRegistry::find(key))
            hud->pointer().armTooltipTimer();
    });
}

void PointerSession::armTooltipTimer()
{
    uint32_t due = 0;
    {
        auto state = state_.lock();
        due = state->tooltipDue;
    }
    const WindowHandle cover = cover_.handle();
    if (due == 0 || !cover)
        return;
    OverlayPlatform& platform = ports_.windows;
    const uint32_t now = platform.tickCount();
    const int left = reached(due, now) ? 1 : static_cast<int>(due - now);
    platform.setWindowTimer(cover, kTooltipTimerId, left);
}

void PointerSession::openDueTooltip()
{
    OverlayPlatform& platform = ports_.windows;
    ItemRef hovered;
    Point hoverPoint;
    std::string text;
    const WindowHandle cover = cover_.handle();
    bool pending = false;
    {
        auto state = state_.lock();
        if (state->tooltipDue != 0 && !reached(state->tooltipDue, platform.tickCount()))
            return; // a rest started anew since the timer was armed: its next firing comes
        pending = state->tooltipDue != 0;
        // Consumed whatever comes next: a pointer that moved on has to rest again.
        state->tooltipDue = 0;
        hovered = state->hovered;
        hoverPoint = state->hoverPoint;
        text = state->hoverText;
    }
    // Nothing is pending any more (or it was dropped with its item): the timer would only keep firing.
    if (cover)
        platform.killWindowTimer(cover, kTooltipTimerId);
    if (!pending)
        return;
    if (ports_.pointer.cursorPosition() != hoverPoint)
        return;
    TimedMutexLocker overlay(overlayLock(), 500);
    if (!overlay.isLocked())
        return;
    const auto rect = items_.clientRectOf(hovered, tableClientSize(), 500);
    if (!rect)
        return;
    if (const auto tip = WindowToolTip::current(); tip && tip->text() == text)
        return;
    ports_.gui.queueNew<WindowToolTipCreator>(ports_.windowPorts(), identity_.tableWindow, hoverPoint, *rect, text);
}
