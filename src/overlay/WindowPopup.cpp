/*
 * Shows one item in a window of its own and turns that window's events into closing, dragging and
 * a delayed tooltip. The creator builds the popup, open() sizes it from the item and starts the
 * timer, and from then on events drive it. Mouse moves only note a tooltip in the tip fields; a
 * later timer tick queues it or drops it. The item reference also marks a live popup: once close()
 * empties it, moves are ignored and painting leaves plain grey.
 */
#include "overlay/WindowPopup.h"

#include "overlay/PointerGeometry.h"
#include "overlay/WindowToolTip.h"
#include "platform/DrawingDpi.h"
#include "platform/GuiWorkQueue.h"
#include "platform/PointerPlatform.h"

namespace {

constexpr int kTimerMs = 100;
// The popup class's background, which shows wherever the item paints nothing.
constexpr Colour kGrey{0x7B7B7B};

} // namespace

WindowPopup::WindowPopup(const WindowPorts& ports, WindowHandle owner, Point at, ItemRef item, int dpi,
                         WindowHandle table)
    : CurrentWindow(ports), owner_(owner), at_(at), item_(std::move(item)), dpi_(dpi), table_(table)
{
}

void WindowPopup::open(WindowHandle window)
{
    writeLog("WindowPopup", "Creating new popup");
    if (!becomeCurrent(window))
        return;
    const DrawingDpi::Scope dpi(dpi_);
    // Calculated inside the DPI scope, because text is measured at the thread's current DPI. The
    // resulting size is kept for painting and for every move of a drag.
    item_->calculate();
    size_ = item_->getSize();
    showAt(at_, kTimerMs);
    // Shown without taking the focus, it still goes when the player clicks elsewhere.
    ports_.pointer.closeOnClickOutside(window, true);
    writeLog("WindowPopup", "Popup created");
}

void WindowPopup::close()
{
    stopBeingCurrent();
    // The drag ends while the window still exists, so that endDrag() can recognise it as the
    // capture holder and release it.
    if (dragging_)
        endDrag();
    OverlayPlatform& platform = ports_.windows;
    platform.killWindowTimer(window_, kTimerId);
    platform.destroyWindow(window_);
    item_ = ItemRef();
}

void WindowPopup::onDestroyed(WindowHandle window) { ports_.pointer.closeOnClickOutside(window, false); }

void WindowPopup::onMouseMove(Point client)
{
    if (!item_)
        return;
    PointerPlatform& pointer = ports_.pointer;
    if (dragging_ && !dragCaptured_ && !pointer.buttonDown(PointerButton::Right))
        endDrag(); // released where this window could not hear it
    if (dragging_) {
        // The shift since the grab, turned into screen coordinates, is the new top left corner.
        // Grabbed at (10, 5) with the pointer now at (14, 9), a client area starting at screen
        // (100, 200) gives (104, 204), which puts the grabbed point back under the pointer.
        const Point at = pointer.clientToScreen(window_, {client.x - grab_.x, client.y - grab_.y});
        ports_.windows.moveWindow(window_, {at.x, at.y, size_.width, size_.height});
        return;
    }
    Rect area;
    const std::string tip = item_->getToolTip(client.x, client.y, &area);
    // An unchanged text returns early, so small moves over one statistic don't restart its waiting
    // time.
    if (tip.empty() || tip == tipText_)
        return;
    tipText_ = tip;
    // 0 means none pending, so a tick count of 0 is taken as 1.
    const uint32_t now = ports_.windows.tickCount();
    tipTime_ = now != 0 ? now : 1;
    tipPoint_ = pointer.cursorPosition();
    tipRect_ = area;
}

void WindowPopup::onTimer()
{
    if (!popupTipDue(ports_.windows.tickCount(), tipTime_))
        return;
    // Cleared before the checks below, so a noted tooltip is dealt with once and later ticks find
    // none pending.
    tipTime_ = 0;
    const Point at = ports_.pointer.cursorPosition();
    if (pointerMovedAway(at, tipPoint_)) {
        // Forgetting the text lets the same statistic be noted again; otherwise onMouseMove()
        // would take it for the one already handled.
        tipText_.clear();
        return;
    }
    if (const auto tip = WindowToolTip::current(); tip && tip->text() == tipText_)
        return;
    // Owned by the popup: it closes when the pointer leaves the statistic's area.
    ports_.gui.queueNew<WindowToolTipCreator>(ports_, window_, at, tipRect_, tipText_);
}

void WindowPopup::beginDrag(Point client)
{
    dragging_ = true;
    grab_ = client;
    dragCaptured_ = !ports_.windows.isHungWindow(table_);
    if (dragCaptured_)
        ports_.pointer.setCapture(window_);
}

void WindowPopup::endDrag()
{
    dragging_ = false;
    dragCaptured_ = false;
    PointerPlatform& pointer = ports_.pointer;
    // A right release also arrives here when no drag was under way, so a capture held by another
    // window is left alone.
    if (pointer.captureWindow() == window_)
        pointer.releaseCapture();
}

void WindowPopup::paint(Canvas& canvas)
{
    const DrawingDpi::Scope dpi(dpi_);
    canvas.fillRect({0, 0, size_.width, size_.height}, kGrey);
    if (item_)
        item_->draw(canvas, 0, 0, size_.width, size_.height, 0);
}

void WindowPopup::onCurrentWindowEvent(const WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
    case Kind::Timer:
        onTimer();
        break;
    case Kind::MouseMove:
        onMouseMove(event.point);
        break;
    case Kind::LeftDown:
        close();
        break;
    case Kind::RightDown:
        beginDrag(event.point);
        break;
    case Kind::RightUp:
    case Kind::RightDoubleClick:
        endDrag();
        break;
    case Kind::CaptureLost:
        // The capture is already gone, so there is nothing to release; beginDrag() sets
        // dragCaptured_ afresh.
        dragging_ = false;
        break;
    default:
        break;
    }
}

void WindowPopupCreator::execute()
{
    if (item_)
        WindowPopup::create(std::make_shared<WindowPopup>(ports_, owner_, at_, item_, dpi_, table_), OverlayWindowKind::Popup,
                            owner_, at_, "Unable to create popup window");
}
