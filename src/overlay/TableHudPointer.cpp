// Pointer input on a table's cover: hover tooltips, clicks and popups, and
// right-button drags. TableHud is the HUD the dispatcher's WindowUpdaterServer
// holds; this file is its pointer half (see TableHud.h).
#include "overlay/TableHud.h"

#include "core/ClientMessages.h"
#include "core/Format.h"
#include "core/Log.h"
#include "items/ClientOutbox.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverPixels.h"
#include "overlay/MonitorPlacement.h"
#include "overlay/OverlayLock.h"
#include "overlay/PointerGeometry.h"
#include "overlay/UpdateStage.h"
#include "overlay/WindowPopup.h"
#include "overlay/WindowToolTip.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"

namespace {

constexpr int kHoverRestMs = 300;
// Wakes the update step when a hover's rest is over, instead of at the cover's next regular tick.
constexpr uintptr_t kTooltipTimerId = 2;

uint64_t packPoint(Point p)
{
    return uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y);
}

} // namespace

void TableHud::routePointerEvent(WindowHandle window, const WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    void (TableHud::*handler)(WindowHandle, Point) = nullptr;
    switch (event.kind) {
    case Kind::MouseMove:
        handler = &TableHud::onMouseMove;
        break;
    case Kind::LeftDown:
        handler = &TableHud::onLeftDown;
        break;
    case Kind::LeftUp:
    case Kind::LeftDoubleClick:
        handler = &TableHud::onLeftUp;
        break;
    case Kind::RightDown:
        handler = &TableHud::onRightDown;
        break;
    case Kind::RightUp:
    case Kind::RightDoubleClick:
    case Kind::CaptureLost: // a capture taken away mid-drag ends the drag where the item is
        handler = &TableHud::onRightUp;
        break;
    default:
        return;
    }
    // The cover starts a margin above and left of the table's client area:
    // through the screen, the point lands in the table's client coordinates.
    PointerPlatform& pointer = pointerPlatform();
    const Point screen = pointer.clientToScreen(window, event.point);
    heardPointer_ = packPoint(screen);
    (this->*handler)(window, pointer.screenToClient(tableWindow_, screen));
}

bool TableHud::coverHeardPointerAt(Point screen) const { return heardPointer_.load() == packPoint(screen); }

bool TableHud::hasItemAt(Point p)
{
    TimedMutexLocker lock(mutex_, 0);
    return lock.isLocked() && hitTestItems(items_, p, tableClientSize(), reference_).index >= 0;
}

Size TableHud::tableClientSize()
{
    Size client;
    overlayPlatform().clientSize(tableWindow_, client);
    return client;
}

void TableHud::onMouseMove(WindowHandle window, Point p)
{
    if (dragging_.load()) {
        // Without the capture a release off the cover is not heard: the
        // first move that finds the button up drops the item there.
        if (!dragCaptured_.load() && !pointerPlatform().buttonDown(PointerButton::Right)) {
            onRightUp(window, p);
            return;
        }
        moveDraggedItem(p);
        return;
    }
    // Hover gives up at once when the HUD is busy: pointer moves never wait.
    TimedMutexLocker lock(mutex_, 0);
    if (!lock.isLocked())
        return;
    const ItemHit hit = hitTestItems(items_, p, tableClientSize(), reference_);
    if (hit.index < 0)
        return;
    const std::string tip = items_.at(hit.index)->getToolTip(hit.relative.x, hit.relative.y, nullptr);
    if (tip.empty())
        return;
    const Point at = pointerPlatform().cursorPosition();
    if (at == hoverPoint_)
        return;
    hoverIndex_ = hit.index;
    // 0 means "none pending", so a due time that wraps to 0 becomes 1.
    const uint32_t due = overlayPlatform().tickCount() + kHoverRestMs;
    tooltipDue_ = due != 0 ? due : 1;
    hoverPoint_ = at;
    hoverText_ = tip;
    OverlayPlatform& platform = overlayPlatform();
    if (const WindowHandle cover = coverWindow_.load(); cover && onGuiThread())
        platform.setWindowTimer(cover, kTooltipTimerId, kHoverRestMs);
}

void TableHud::moveDraggedItem(Point p)
{
    {
        // The dispatcher may remove the item meanwhile: the index is only
        // trusted under the lock, where removals keep it up to date.
        TimedMutexLocker lock(mutex_, 100);
        if (!lock.isLocked() || !dragging_.load() || pressedIndex_ < 0 || pressedIndex_ >= items_.count())
            return;
        const Point layout = dragLayoutPosition(p, dragOffset_, tableClientSize(), reference_);
        items_.at(pressedIndex_)->setPosition(layout.x, layout.y, true);
        // The menu icon's own report is dropped (its id is -1); the table's says where it went.
        if (pressedIndex_ == 0)
            sendToClient(id_, std::string(clientMessage::menuIconMoved.target),
                         messagePayload(clientMessage::menuIconMoved, {formatText("%d,%d", layout.x, layout.y)}));
    }
    // The step runs outside the HUD lock: it may move the cover, which waits
    // for the GUI thread when a drag comes from another thread.
    refresh();
    update();
}

void TableHud::onLeftDown(WindowHandle, Point) { writeLog(kLogCategory, "Item clicked"); }

void TableHud::onLeftUp(WindowHandle, Point p)
{
    ItemRef item;
    ItemHit hit;
    {
        TimedMutexLocker lock(mutex_, 500);
        if (!lock.isLocked())
            return;
        hit = hitTestItems(items_, p, tableClientSize(), reference_);
        if (hit.index < 0)
            return;
        item = items_.at(hit.index);
    }
    // The item's own action (opening a menu) runs with the HUD lock released.
    if (item->onClick(hit.relative.x, hit.relative.y, 0))
        return;
    const ItemRef popup = item->getPopup(hit.relative.x, hit.relative.y);
    if (!popup) {
        writeLog(kLogCategory, "No popup associated with item");
        return;
    }
    writeLog(kLogCategory, "Popup found.  Open.");
    Point at = pointerPlatform().clientToScreen(tableWindow_, p);
    const int dpi = dpi_.load();
    const DrawingDpi::Scope drawingDpi(dpi);
    const Size before = popup->getSize();
    clampToMonitor(at, before.width, before.height);
    popup->calculate();
    queueNewOnGuiThread<WindowPopupCreator>(coverWindow_.load(), at, popup, dpi, tableWindow_);
    const Size size = popup->getSize();
    writeLog(kLogCategory, formatText("Popup (%s) pos: %d, %d; Popup size: %d, %d", popup->getName().c_str(), at.x,
                                      at.y, size.width, size.height));
}

void TableHud::onRightDown(WindowHandle window, Point p)
{
    writeLog(kLogCategory, "Item right clicked");
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked())
        return;
    const ItemHit hit = hitTestItems(items_, p, tableClientSize(), reference_);
    if (hit.index < 0)
        return;
    pressedIndex_ = hit.index;
    if (!items_.at(hit.index)->canMove(hit.relative.x, hit.relative.y))
        return;
    dragOffset_ = hit.relative;
    dragging_ = true;
    // The capture keeps the drag's moves and release coming when the pointer
    // outruns the item. The cover is owned by the table, so the HUD's windows
    // share the table's input state, and taking the capture tells the window
    // that held it, which may be the table's, and waits for its thread: it is
    // taken only while the table answers. The system's answer is asked now,
    // not the update step's, which may be 2 s old.
    const bool tableHung = overlayPlatform().isHungWindow(tableWindow_);
    dragCaptured_ = window != 0 && !tableHung;
    if (dragCaptured_)
        pointerPlatform().setCapture(window);
    else if (tableHung)
        writeLog(kLogCategory, formatText("[0x%08x] Table window 0x%08x is not responding: the drag goes on "
                                          "without the pointer capture",
                                          identity(), static_cast<unsigned>(tableWindow_)));
    refresh();
}

void TableHud::onRightUp(WindowHandle window, Point)
{
    PointerPlatform& pointer = pointerPlatform();
    bool moved = false;
    {
        TimedMutexLocker lock(mutex_, 500);
        if (!lock.isLocked() || !dragging_.load()) {
            // A drag ended by another thread (its item removed) could not
            // release this thread's capture: the button's release does.
            if (window && pointer.captureWindow() == window)
                pointer.releaseCapture();
            return;
        }
        dragging_ = false;
        dragCaptured_ = false;
        // Only the cover's own capture: with the input state shared, releasing
        // one a table's window holds would wait for the table's thread.
        if (window && pointer.captureWindow() == window)
            pointer.releaseCapture();
        if (pressedIndex_ >= 0 && pressedIndex_ < items_.count())
            moved = correctDrop(items_.at(pressedIndex_));
        pressedIndex_ = -1;
    }
    if (moved) {
        refresh();
        update();
    }
}

bool TableHud::correctDrop(const ItemRef& item)
{
    const WindowHandle cover = coverWindow_.load();
    Rect coverRect;
    if (!cover || !overlayPlatform().windowRect(cover, coverRect))
        return false;
    const Size client = tableClientSize();
    const Rect rect = itemClientRect(*item, client, reference_);
    const Point corrected = dropCorrection(rect, {coverRect.width, coverRect.height}, coverMargin());
    if (corrected == Point{rect.x, rect.y})
        return false;
    const Point layout = scaleLayoutPoint(corrected, client, reference_, true);
    item->setPosition(layout.x, layout.y, true);
    return true;
}

void TableHud::forgetPointerStateOf(int removedIndex)
{
    if (removedIndex == pressedIndex_) {
        // The dragged item goes: the drag ends first, without a drop correction.
        dragging_ = false;
        dragCaptured_ = false;
        pressedIndex_ = -1;
        PointerPlatform& pointer = pointerPlatform();
        const WindowHandle cover = coverWindow_.load();
        if (cover && pointer.captureWindow() == cover)
            pointer.releaseCapture();
    } else if (removedIndex < pressedIndex_) {
        --pressedIndex_;
    }
    if (removedIndex == hoverIndex_) {
        hoverIndex_ = -1;
        tooltipDue_ = 0;
    } else if (removedIndex < hoverIndex_) {
        --hoverIndex_;
    }
}

void TableHud::openPendingTooltip(int& stage)
{
    stage = UpdateStage::PendingTooltip;
    OverlayPlatform& platform = overlayPlatform();
    Point hoverPoint;
    {
        TimedMutexLocker lock(mutex_, 500);
        if (!lock.isLocked() || tooltipDue_ == 0 || static_cast<int32_t>(platform.tickCount() - tooltipDue_) < 0)
            return;
        // Consumed whatever comes next: a pointer that moved on has to rest again.
        tooltipDue_ = 0;
        hoverPoint = hoverPoint_;
    }
    if (const WindowHandle cover = coverWindow_.load(); cover && onGuiThread())
        platform.killWindowTimer(cover, kTooltipTimerId);
    if (pointerPlatform().cursorPosition() != hoverPoint)
        return;
    TimedMutexLocker overlay(overlayLock(), 500);
    if (!overlay.isLocked())
        return;
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked() || hoverIndex_ < 0 || hoverIndex_ >= items_.count() || !items_.at(hoverIndex_))
        return;
    if (const auto tip = WindowToolTip::current(); tip && tip->text() == hoverText_)
        return;
    const Rect rect = itemClientRect(*items_.at(hoverIndex_), tableClientSize(), reference_);
    queueNewOnGuiThread<WindowToolTipCreator>(tableWindow_, hoverPoint_, rect, hoverText_);
}
