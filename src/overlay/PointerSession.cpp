// Pointer input on a table's cover: clicks and popups, right-button drags with
// their reports and the drop correction. The hover's tooltip: PointerTooltip.cpp.
#include "overlay/PointerSession.h"

#include "core/ClientMessages.h"
#include "core/Format.h"
#include "core/Log.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverSchedule.h"
#include "overlay/CoverWindow.h"
#include "overlay/HudItems.h"
#include "overlay/MonitorPlacement.h"
#include "overlay/WindowPopup.h"
#include "platform/DrawingDpi.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"
#include "platform/WindowEvent.h"

namespace {

constexpr const char* kLogCategory = "WindowUpdaterServer";

uint64_t packPoint(Point p) { return uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y); }

} // namespace

PointerSession::PointerSession(const HudIdentity& identity, const HudPorts& ports, HudFlags& flags, HudItems& items,
                               const CoverWindow& cover, const std::atomic<int>& dpi)
    : identity_(identity), ports_(ports), flags_(flags), items_(items), cover_(cover), dpi_(dpi)
{
}

void PointerSession::route(WindowHandle window, const WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    void (PointerSession::*handler)(WindowHandle, Point) = nullptr;
    switch (event.kind) {
    case Kind::MouseMove:
        handler = &PointerSession::onMouseMove;
        break;
    case Kind::LeftDown:
        handler = &PointerSession::onLeftDown;
        break;
    case Kind::LeftUp:
    case Kind::LeftDoubleClick:
        handler = &PointerSession::onLeftUp;
        break;
    case Kind::RightDown:
        handler = &PointerSession::onRightDown;
        break;
    case Kind::RightUp:
    case Kind::RightDoubleClick:
    case Kind::CaptureLost: // a capture taken away mid-drag ends the drag where the item is
        handler = &PointerSession::onRightUp;
        break;
    default:
        return;
    }
    // The cover starts a margin above and left of the table's client area:
    // through the screen, the point lands in the table's client coordinates.
    PointerPlatform& pointer = ports_.pointer;
    const Point screen = pointer.clientToScreen(window, event.point);
    heardPointer_ = packPoint(screen);
    (this->*handler)(window, pointer.screenToClient(identity_.tableWindow, screen));
}

bool PointerSession::heardPointerAt(Point screen) const { return heardPointer_.load() == packPoint(screen); }

Size PointerSession::tableClientSize() const
{
    Size client;
    ports_.windows.clientSize(identity_.tableWindow, client);
    return client;
}

void PointerSession::onMouseMove(WindowHandle window, Point p)
{
    if (!dragging_.load()) {
        startRest(p);
        return;
    }
    // Without the capture a release off the cover is not heard: the
    // first move that finds the button up drops the item there.
    if (!dragCaptured_.load() && !ports_.pointer.buttonDown(PointerButton::Right)) {
        onRightUp(window, p);
        return;
    }
    moveDraggedItem(p);
}

void PointerSession::moveDraggedItem(Point p)
{
    ItemRef item;
    Point offset;
    {
        auto state = state_.lock();
        item = state->pressed;
        offset = state->dragOffset;
    }
    if (!item || !dragging_.load())
        return;
    const auto dragged = items_.dragTo(item, p, offset, tableClientSize(), ports_.outbox, 100);
    if (!dragged)
        return;
    // The menu icon's own report is dropped (its id is -1); the table's says where it went.
    if (dragged->isMenuIcon)
        ports_.outbox.sendMessage(identity_.id, std::string(clientMessage::menuIconMoved.target),
                                  messagePayload(clientMessage::menuIconMoved,
                                                 {formatText("%d,%d", dragged->layout.x, dragged->layout.y)}));
    // A frame from the covers' clock shows the move: this thread may be the
    // mouse monitor's, and the step belongs to the GUI thread.
    flags_.needsRedraw = true;
    ports_.covers.requestFrame(identity_.key);
}

void PointerSession::onLeftDown(WindowHandle, Point) { writeLog(kLogCategory, "Item clicked"); }

void PointerSession::onLeftUp(WindowHandle, Point p)
{
    const auto hit = items_.hitTest(p, tableClientSize(), 500);
    if (!hit || !hit->item)
        return;
    // The item's own action (opening a menu) runs with the HUD lock released.
    const ItemRef item = hit->item;
    if (item->onClick(hit->relative.x, hit->relative.y, 0))
        return;
    const ItemRef popup = item->getPopup(hit->relative.x, hit->relative.y);
    if (!popup) {
        writeLog(kLogCategory, "No popup associated with item");
        return;
    }
    writeLog(kLogCategory, "Popup found.  Open.");
    Point at = ports_.pointer.clientToScreen(identity_.tableWindow, p);
    const int dpi = dpi_.load();
    const DrawingDpi::Scope drawingDpi(dpi);
    const Size before = popup->getSize();
    clampToMonitor(ports_.windows, at, before.width, before.height);
    popup->calculate();
    ports_.gui.queueNew<WindowPopupCreator>(ports_.windowPorts(), cover_.handle(), at, popup, dpi, identity_.tableWindow);
    const Size size = popup->getSize();
    writeLog(kLogCategory, formatText("Popup (%s) pos: %d, %d; Popup size: %d, %d", popup->getName().c_str(), at.x,
                                      at.y, size.width, size.height));
}

void PointerSession::onRightDown(WindowHandle window, Point p)
{
    writeLog(kLogCategory, "Item right clicked");
    const auto hit = items_.hitTest(p, tableClientSize(), 500);
    if (!hit || !hit->item)
        return;
    // Asked before the session's lock, which is held around its own fields only.
    const bool movable = hit->item->canMove(hit->relative.x, hit->relative.y);
    {
        auto state = state_.lock();
        state->pressed = hit->item;
        if (!movable)
            return;
        state->dragOffset = hit->relative;
    }
    // The capture keeps the drag's moves and release coming when the pointer
    // outruns the item. The cover is owned by the table, so the HUD's windows
    // share the table's input state, and taking the capture tells the window
    // that held it, which may be the table's, and waits for its thread: it is
    // taken only while the table answers. The system's answer is asked now,
    // not the update step's, which may be 2 s old.
    const bool tableHung = ports_.windows.isHungWindow(identity_.tableWindow);
    dragCaptured_ = window != 0 && !tableHung;
    dragging_ = true;
    if (dragCaptured_)
        ports_.pointer.setCapture(window);
    else if (tableHung)
        writeLog(kLogCategory, formatText("[0x%08x] Table window 0x%08x is not responding: the drag goes on "
                                          "without the pointer capture",
                                          identity_.logId, static_cast<unsigned>(identity_.tableWindow)));
    flags_.needsRedraw = true;
    ports_.covers.requestFrame(identity_.key);
}

void PointerSession::onRightUp(WindowHandle window, Point)
{
    PointerPlatform& pointer = ports_.pointer;
    ItemRef dropped;
    {
        auto state = state_.lock();
        if (dragging_.exchange(false))
            dropped = state->pressed;
        dragCaptured_ = false;
        state->pressed = ItemRef();
    }
    // Only the cover's own capture: with the input state shared, releasing
    // one a table's window holds would wait for the table's thread. A drag
    // ended by another thread (its item removed) could not release this
    // thread's capture: the button's release does.
    if (window && pointer.captureWindow() == window)
        pointer.releaseCapture();
    if (!dropped)
        return;
    Rect coverRect;
    const WindowHandle cover = cover_.handle();
    if (!cover || !ports_.windows.windowRect(cover, coverRect))
        return;
    if (items_.correctDrop(dropped, tableClientSize(), {coverRect.width, coverRect.height}, coverMargin(),
                           ports_.outbox, 500)) {
        flags_.needsRedraw = true;
        ports_.covers.requestFrame(identity_.key);
    }
}

void PointerSession::forget(const ItemRef& item)
{
    bool endedDrag = false;
    {
        auto state = state_.lock();
        if (item && item == state->pressed) {
            // The dragged item goes: the drag ends first, without a drop correction.
            endedDrag = true;
            dragging_ = false;
            dragCaptured_ = false;
            state->pressed = ItemRef();
        }
        if (item && item == state->hovered) {
            state->hovered = ItemRef();
            state->tooltipDue = 0;
        }
    }
    if (endedDrag)
        releaseCaptureOf(cover_.handle());
}

void PointerSession::end(WindowHandle cover)
{
    {
        auto state = state_.lock();
        *state = State{};
        dragging_ = false;
        dragCaptured_ = false;
    }
    releaseCaptureOf(cover);
}

void PointerSession::releaseCaptureOf(WindowHandle cover)
{
    PointerPlatform& pointer = ports_.pointer;
    if (cover && pointer.captureWindow() == cover)
        pointer.releaseCapture();
}
