#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "core/Guarded.h"
#include "items/TableItemServer.h"
#include "overlay/HudIdentity.h"
#include "overlay/HudPorts.h"

class CoverWindow;
class HudItems;
struct WindowEvent;

// The pointer on one table's cover: the press, the right-button drag with its
// reports and drop correction, the hover and its tooltip's timer.
//
// Threads: the GUI thread (the cover's messages, the tooltip's timer) and the
// mouse monitor's thread (polled covers of "OnGame" tables); the command
// thread ends the session when the dragged item is removed. No input thread
// ever runs the update step: a change asks the covers' clock for a frame.
// Lock: its own state's (a leaf, LOCKS.md), never held while the HUD lock is
// taken or a window is called; the items are reached through HudItems.
class PointerSession {
public:
    // The timer that opens a hover's tooltip once the pointer rested long enough.
    static constexpr uintptr_t kTooltipTimerId = 2;

    // ports: the drag's reports to the client; the popup and tooltip windows
    // and the tooltip's timer, which the GUI thread opens and arms.
    PointerSession(const HudIdentity& identity, const HudPorts& ports, HudFlags& flags, HudItems& items,
                   const CoverWindow& cover, const std::atomic<int>& dpi);

    // A cover's pointer message; window is the cover that received it.
    void route(WindowHandle window, const WindowEvent& event);
    // p is in the table's client coordinates, window the one that received the
    // input (0 when the HUD itself ends a drag).
    void onMouseMove(WindowHandle window, Point p);
    void onLeftDown(WindowHandle window, Point p);
    void onLeftUp(WindowHandle window, Point p);
    void onRightDown(WindowHandle window, Point p);
    void onRightUp(WindowHandle window, Point p);

    // GUI thread, at the tooltip's timer: opens the pending tooltip when the
    // pointer still rests where it was.
    void openDueTooltip();
    // GUI thread: arms the tooltip's timer for what is left of a rest noted on another thread.
    void armTooltipTimer();

    // The mouse monitor's question: whether the cover's own messages already
    // told the session of the pointer at this screen point.
    bool heardPointerAt(Point screen) const;
    // The item went: a drag of it ends (without a drop correction), a pending tooltip for it is dropped.
    void forget(const ItemRef& item);
    // The cover goes: every drag and hover ends, and the cover's capture is let go.
    void end(WindowHandle cover);

private:
    struct State {
        ItemRef pressed;
        Point dragOffset;
        ItemRef hovered;
        uint32_t tooltipDue = 0; // 0: none pending
        Point hoverPoint;
        std::string hoverText;
    };

    void moveDraggedItem(Point p);
    // The hover's rest begins: on the GUI thread its timer is armed now, from another thread through the GUI queue.
    void startRest(Point p);
    void releaseCaptureOf(WindowHandle cover);
    Size tableClientSize() const;

    const HudIdentity& identity_;
    const HudPorts ports_;
    HudFlags& flags_;
    HudItems& items_;
    const CoverWindow& cover_;
    const std::atomic<int>& dpi_;
    Guarded<State> state_;
    // Read by pointer moves without the lock.
    std::atomic<bool> dragging_{false};
    std::atomic<bool> dragCaptured_{false}; // the drag holds the pointer capture
    // The screen point of the last pointer message the cover received, packed
    // as (x << 32 | y); a value no point packs to until the first.
    std::atomic<uint64_t> heardPointer_{~uint64_t{0}};
};
