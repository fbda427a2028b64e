// The update step of one table's HUD (the dispatcher holds it through
// WindowUpdaterServer): following the table, repainting the cover, and
// carrying out a requested shut-down.
#include "overlay/TableHud.h"

#include <exception>
#include <utility>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverSchedule.h"
#include "overlay/UpdateStage.h"
#include "platform/Canvas.h"
#include "platform/DrawingDpi.h"
#include "platform/GuiPump.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"

void TableHud::update()
{
    std::unique_lock step(stepMutex_, std::try_to_lock);
    if (!step.owns_lock()) {
        if (!gone_.load())
            return; // another thread is running the step; the next tick follows up
        // The owner's destruction must see its shutdown through: wait for the
        // other step. That step may be inside a window call that the GUI thread
        // has to answer, so a GUI thread waits dispatching sent messages.
        OverlayPlatform& platform = overlayPlatform();
        const bool guiThread = onGuiThread();
        for (int i = 0; i < 50 && !step.try_lock(); ++i) {
            if (guiThread)
                GuiPump::waitDispatchingSent(10);
            else
                platform.sleepMs(10);
        }
        if (!step.owns_lock())
            return;
    }
    int stage = UpdateStage::Start;
    try {
        runUpdate(stage);
    } catch (const std::exception& e) {
        needsRedraw_ = false;
        const std::string text = *e.what() ? e.what() : "Unknown";
        writeLog("::check (Error)",
                 formatText("Exception caught: %s (current: %d) 0x%08x", text.c_str(), stage, identity()));
    } catch (...) {
        needsRedraw_ = false;
        writeLog("::check (Error)", formatText("Exception caught: Unknown (current: %d) 0x%08x", stage, identity()));
    }
}

void TableHud::runUpdate(int& stage)
{
    const WindowHandle cover = coverWindow_.load();
    if (!cover)
        return; // before the cover exists, and after shutdown, there is nothing to follow
    OverlayPlatform& platform = overlayPlatform();
    const Point margin = coverMargin();

    // One look at the table serves every stage of this step.
    const TableState table = tableReader_.read(platform, tableWindow_, platform.tickCount());
    if (table.exists)
        tableResponse_.check(platform, tableWindow_, platform.tickCount(), identity());
    const bool tableChanged = followTable(stage, margin, table);
    if (followDpi(table))
        needsRedraw_ = true;

    openPendingTooltip(stage);

    placeMenuIcon(stage);

    stage = UpdateStage::TableClosed;
    bool tableClosed = false;
    if (tableGone(table)) {
        writeLog(kLogCategory, formatText("[0x%08x] Table closed, shutting down.", identity()));
        stopRequested_ = true;
        needsRedraw_ = false;
        tableClosed = true;
    }

    if (!tableClosed) {
        stage = UpdateStage::Minimised;
        followMinimised(cover, table.iconic);

        if (!needsRedraw_.load() && anItemChanged())
            needsRedraw_ = true;

        if (needsRedraw_.load())
            repaint(stage, margin, table.clientSize);
    }

    shutDownCover(stage);

    // A table on the move is followed at the follow's pace until it rests.
    if (follow_.afterStep(platform.tickCount(), tableChanged) && coverWindow_.load())
        CoverSchedule::requestFollow(key_);
}

bool TableHud::tableGone(const TableState& table)
{
    if (!table.exists)
        return true;
    // The handle may outlive the table: taken over by a window of another
    // process, it no longer names the table this cover was made for.
    const uint32_t owner = tableProcessId_.load();
    if (owner == 0 || table.processId == 0 || table.processId == owner)
        return false; // not known, or not asked this step
    writeLog(kLogCategory, formatText("[0x%08x] Table window 0x%08x now belongs to another process.", identity(),
                                      static_cast<unsigned>(tableWindow_)));
    return true;
}

bool TableHud::followDpi(const TableState& table)
{
    // A minimised table is off every monitor (the system parks it at -32000):
    // the DPI of the monitor nearest that spot says nothing of where it comes back.
    if (!table.exists || table.iconic || table.dpi <= 0 || table.dpi == dpi_.load())
        return false;
    dpi_ = table.dpi;
    // Once per table, and again only when it reaches a monitor of another scale.
    writeLog(kLogCategory, formatText("[0x%08x] Table 0x%08x is shown at %d DPI: its cover draws for it.",
                                      identity(), static_cast<unsigned>(tableWindow_), table.dpi));
    return true;
}

bool TableHud::followTable(int& stage, Point margin, const TableState& table)
{
    OverlayPlatform& platform = overlayPlatform();
    const WindowHandle cover = coverWindow_.load();

    stage = UpdateStage::FollowPosition;
    bool moved = false;
    const Point tableOrigin = table.clientOrigin;
    Point coverOrigin;
    if (table.exists && platform.clientOrigin(cover, coverOrigin) &&
        (coverOrigin.x + margin.x != tableOrigin.x || coverOrigin.y + margin.y != tableOrigin.y)) {
        // A move alone keeps the picture: the layered window is moved, not repainted.
        platform.moveCover(cover, {tableOrigin.x - margin.x, tableOrigin.y - margin.y});
        moved = true;
    }

    stage = UpdateStage::FollowSize;
    // A table that has just gone has no size: the cover keeps its own.
    if (!table.exists)
        return moved;
    const Size client = table.clientSize;
    Size wanted{client.width + 2 * margin.x, client.height + 2 * margin.y};
    bool resize = false;
    bool firstSize = false;
    {
        std::lock_guard lock(sizeMutex_);
        if (wanted != coverSize_) {
            firstSize = coverSize_ == Size{};
            coverSize_ = wanted;
            resize = true;
        }
    }
    if (resize) {
        platform.resizeCover(cover, tableWindow_, wanted, Settings::adjustWindowPos());
        needsRedraw_ = true;
    }
    // The cover's first sizing is no sign of a table on the move.
    return moved || (resize && !firstSize);
}

void TableHud::followMinimised(WindowHandle cover, bool tableIconic)
{
    OverlayPlatform& platform = overlayPlatform();
    if (tableIconic) {
        if (!iconic_.load()) {
            iconic_ = true;
            needsRedraw_ = false;
            platform.hideCover(cover);
        }
    } else if (iconic_.load()) {
        iconic_ = false;
        needsRedraw_ = true;
        // What a hidden window kept of its picture is not to be relied on.
        shownFrame_.clear();
        platform.showCoverAboveTable(cover, tableWindow_);
    }
}

bool TableHud::anItemChanged()
{
    const uint32_t changes = TableItemServer::changeCount();
    if (itemsClean_ && changes == itemsCleanAt_)
        return false;
    // The list is copied under the lock; the scan itself holds none.
    const Array<ItemRef> items = itemsSnapshot();
    for (const ItemRef& item : items) {
        if (item && item->takeChanged()) {
            writeLog(kLogCategory, "Item needs refreshing...");
            itemsClean_ = false; // the flags after this one are left for the next step
            return true;
        }
    }
    itemsClean_ = true;
    itemsCleanAt_ = changes;
    return false;
}

void TableHud::placeMenuIcon(int& stage)
{
    stage = UpdateStage::MenuIcon;
    TimedMutexLocker lock(mutex_, 100);
    if (!lock.isLocked() || items_.count() < 3)
        return;
    ItemRef icon = items_.at(0);
    if (icon->getPosition() == Point{0, 0})
        icon->setPosition(creationRectangle_.x / 2 - icon->getSize().width / 2, 1, false);
    if (!icon->isVisible()) {
        icon->setVisible(true);
        needsRedraw_ = true;
    }
}

void TableHud::repaint(int& stage, Point margin, Size client)
{
    OverlayPlatform& platform = overlayPlatform();
    // Cleared first: a repaint that fails or throws still clears it, and a
    // request made while this repaint runs survives for the next step.
    needsRedraw_ = false;
    // The count is read before the flags are taken, and the flags before any
    // item is drawn: a change made while this repaint runs is flagged anew
    // and moves the count, so the next step draws it.
    const uint32_t changesAtStart = TableItemServer::changeCount();
    // Until the flags are taken, the next idle step scans them.
    itemsClean_ = false;

    // Every text of this repaint is sized and measured for the table's DPI.
    const DrawingDpi::Scope dpi(dpi_.load());
    stage = UpdateStage::PaintSurface;
    const Size size = getCoverSize();
    PlatformFailure failure;
    std::unique_ptr<CoverPaint> paint = platform.beginCoverPaint(size, stage, failure);
    if (!paint) {
        // The system refused the surface, most often at its limits: the next
        // step tries again, so the cover is right as soon as the system has
        // room, and the log says it once until a repaint gets its surface.
        if (!std::exchange(surfaceRefused_, true))
            writeLog("WindowUpdateServer (Error)",
                     formatText("Unable to %s (GetLastError: %d)", failure.call.c_str(), failure.lastError));
        needsRedraw_ = true;
        return;
    }
    surfaceRefused_ = false;
    stage = UpdateStage::Canvas;
    Canvas& canvas = paint->canvas();
    const PixelView pixels = paint->pixels();
    stage = UpdateStage::Pen; // the canvas fills without a pen: the transparent pen is its only mode
    if (!drawItems(stage, canvas, pixels, margin, client, changesAtStart)) {
        // Presenting now would blank every item for a tick; try again at the next step.
        needsRedraw_ = true;
        return;
    }

    const bool shown = present(stage, *paint, size);
    stage = UpdateStage::Painted;
    paint.reset();
    // A picture that did not reach the window, or left an item out, is drawn
    // again at the client's next refresh.
    if (!shown || !failingItems_.empty())
        clientChanged_ = true;
}

bool TableHud::drawItems(int& stage, Canvas& canvas, const PixelView& pixels, Point margin, Size client,
                         uint32_t changesAtStart)
{
    stage = UpdateStage::HudLock;
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked())
        return false;
    stage = UpdateStage::Reference;
    // The picture shows every item as it is now, so every flag is
    // answered by this one repaint, not one repaint per flag.
    for (const ItemRef& item : items_)
        if (item)
            item->takeChanged();
    itemsClean_ = true;
    itemsCleanAt_ = changesAtStart;
    const Size reference = reference_;
    stage = UpdateStage::Items;
    for (int i = items_.count() - 1; i >= 0; --i) {
        const ItemRef item = items_.at(i);
        if (item->isVisible())
            drawItem(stage, canvas, pixels, item, [&](Point p) {
                const Point at = scaleLayoutPoint(p, client, reference, false);
                return Point{at.x + margin.x, at.y + margin.y};
            });
    }
    return true;
}

bool TableHud::present(int& stage, CoverPaint& paint, Size size)
{
    OverlayPlatform& platform = overlayPlatform();
    const WindowHandle cover = coverWindow_.load();
    stage = UpdateStage::CoverRect;
    Rect destination;
    platform.windowRect(cover, destination);
    // Only what changed goes to the window; a repaint that changed nothing
    // visible (a "refresh" without new text) costs no layered update at all.
    paintedFrame_.compute(paint.pixels(), size);
    const Rect dirty = paintedFrame_.changedSince(shownFrame_);
    if (dirty.width <= 0 || dirty.height <= 0)
        return true;
    stage = UpdateStage::Present;
    PlatformFailure failure;
    if (!platform.presentCover(cover, paint, destination, dirty, failure)) {
        writeLog("WindowUpdateServer (Error)",
                 formatText("Unable to UpdateLayeredWindow (GetLastError: %d)", failure.lastError));
        // Neither the window's picture nor the bitmap can be trusted now.
        shownFrame_.clear();
        paint.discardSurface();
        return false;
    }
    std::swap(shownFrame_, paintedFrame_);
    return true;
}

void TableHud::drawItem(int& stage, Canvas& canvas, const PixelView& pixels, const ItemRef& item,
                        const std::function<Point(Point)>& toCover)
{
    // An item that throws (an image that cannot be drawn, items nested too
    // deep) is left out and logged once while it keeps failing; the rest of
    // the cover still repaints, so the table keeps showing every change.
    try {
        stage = UpdateStage::ItemCalculate;
        item->calculate();
        const Point at = toCover(item->getPosition());
        const Size size = item->getSize();
        stage = UpdateStage::ItemDraw;
        item->draw(canvas, at.x, at.y, size.width, size.height, 0);
        stage = UpdateStage::ItemOpacity;
        applyOpacity(pixels, {at.x, at.y, size.width, size.height}, item->getTransparency());
        failingItems_.erase(item.raw());
        return;
    } catch (const std::exception& e) {
        if (failingItems_.insert(item.raw()).second)
            logItemFailure(item, *e.what() ? e.what() : "Unknown", stage);
    } catch (...) {
        if (failingItems_.insert(item.raw()).second)
            logItemFailure(item, "Unknown", stage);
    }
}

void TableHud::logItemFailure(const ItemRef& item, const char* what, int stage)
{
    writeLog("::check (Error)", formatText("Exception caught: %s (current: %d) 0x%08x; item %d left out until it draws",
                                           what, stage, identity(), item->getId()));
}
