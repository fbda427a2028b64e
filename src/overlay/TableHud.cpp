#include "overlay/TableHud.h"

#include <exception>

#include "app/HudWindowMain.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudRegistry.h"
#include "overlay/OverlayState.h"
#include "overlay/WindowCoverCreator.h"
#include "platform/Canvas.h"
#include "platform/GuiPump.h"
#include "platform/OverlayPlatform.h"
#include "platform/ProcessControl.h"


namespace {

constexpr const char* kCategory = "WindowUpdaterServer";
constexpr int kAddWaitMs = 10000;

bool groupHoldsChild(const ItemRef& candidate, const ItemRef& item)
{
    if (candidate->getTypeName() != "TableItemGroup")
        return false;
    auto group = candidate.dynamicCast<TableItemServerGroup>();
    return group && group->hasChild(item);
}

// Tables of this client run with the HUD on the first processor only. The
// processes are opened with just the right to set the mask, and closed again.
void pinToFirstProcessor(uint32_t tableProcessId)
{
    ProcessControl* control = processControl();
    if (!control)
        return;
    control->setOwnAffinity(1);
    if (tableProcessId != 0)
        control->setProcessAffinity(tableProcessId, 1);
}

} // namespace

TableHud::TableHud(int id, WindowHandle tableWindow, std::string clientName, std::string layout,
                   const Rect& rectangle, int menuValue)
    : id_(id), key_(HudRegistry::nextKey()), tableWindow_(tableWindow), clientName_(std::move(clientName)),
      creationRectangle_(rectangle), menuValue_(menuValue), layout_(std::move(layout))
{
}

TableHud::~TableHud() = default;

uint32_t TableHud::identity() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

void TableHud::start()
{
    HudRegistry::add(key_, weak_from_this());
    OverlayState::acquireLayeredUpdate();
    HudWindowMain::queueNew<WindowCoverCreator>(key_);
}

void TableHud::destroy()
{
    // gone_ is stored before coverWindow_ is read, and createCover stores
    // coverWindow_ before it reads gone_: whichever runs second sees the other
    // and shuts the cover down, so a cover made during the destruction never outlives it.
    gone_ = true;
    HudRegistry::remove(key_);
    CoverSchedule::removeCover(key_);
    for (int attempt = 0; attempt < 3 && coverWindow_.load(); ++attempt) {
        stop();
        update();
    }
    // The mouse monitor's registration is ended here once pointer polling exists.
    OverlayState::releaseLayeredUpdate();
    TimedMutexLocker lock(mutex_, 500);
    if (lock.isLocked())
        items_ = Array<ItemRef>();
}

std::string TableHud::getLayout() const
{
    std::lock_guard lock(mutex_);
    return layout_;
}

Size TableHud::getCoverSize() const
{
    std::lock_guard lock(sizeMutex_);
    return coverSize_;
}

bool TableHud::canStillGetCover() const
{
    const CoverState state = coverState_.load();
    return !gone_.load() && state != CoverState::Failed && state != CoverState::ShutDown;
}

Array<ItemRef> TableHud::itemsSnapshot() const
{
    std::lock_guard lock(mutex_);
    return items_.clone();
}

void TableHud::setItemVisible(const ItemRef& item, bool visible)
{
    if (!item) {
        writeLog(kCategory, visible ? "Trying to show a null table item" : "Trying to hide a null table item");
        return;
    }
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked()) {
        writeLog(kCategory, formatText("Timed out waiting for the Hud lock to %s an item", visible ? "show" : "hide"));
        return;
    }
    needsRedraw_ = true;
    requestFrame();
    for (const ItemRef& entry : items_) {
        if (entry == item) {
            entry->setVisible(visible);
            return;
        }
    }
    // An item inside a group is shown and hidden with its whole group.
    for (const ItemRef& entry : items_) {
        if (entry && groupHoldsChild(entry, item)) {
            entry->setVisible(visible);
            return;
        }
    }
}

void TableHud::setLayout(const std::string& layout)
{
    TimedMutexLocker lock(mutex_, 200);
    if (lock.isLocked())
        layout_ = layout;
    else
        writeLog(kCategory, "Timed out waiting for the Hud lock to set the layout");
}

void TableHud::stop()
{
    writeLog(kCategory, formatText("Stopping Hud for object 0x%08x", identity()));
    // The flag is atomic, so the request is never lost to a busy lock.
    stopRequested_ = true;
}

void TableHud::refresh()
{
    needsRedraw_ = true;
    requestFrame();
}

void TableHud::requestFrame() { CoverSchedule::requestFrame(key_); }

void TableHud::setMenuItemPos(int x, int y)
{
    TimedMutexLocker lock(mutex_, 100);
    if (!lock.isLocked()) {
        writeLog(kCategory, "Timed out waiting for the Hud lock to place the menu icon");
        return;
    }
    if (items_.count() == 0)
        return;
    ItemRef icon = items_.at(0);
    if (x != 0 && y != 0)
        icon->setPosition(x, y, false);
    icon->setVisible(false);
    showTableItem(icon);
}

void TableHud::logNoCover(const char* what, int itemId)
{
    const char* reason = gone_.load() ? "the Hud is gone"
                         : coverState_.load() == CoverState::Failed ? "its cover could not be created"
                                                                    : "its cover was shut down";
    writeLog(kCategory, formatText("%s for table %d dropped (item %d): %s", what, id_, itemId, reason));
}

void TableHud::addTableItem(const ItemRef& item, int transparency)
{
    if (!item)
        return;
    item->setTransparency(transparency);

    OverlayPlatform& platform = overlayPlatform();
    // On the GUI thread (commands run there with performance options 1 and 3)
    // nothing else can create the cover while this waits, so create it now.
    const bool onGuiThread = platform.isGuiThread();
    if (onGuiThread && coverState_.load() == CoverState::Waiting)
        createCover();

    const uint32_t start = platform.tickCount();
    for (;;) {
        {
            TimedMutexLocker lock(mutex_, 500);
            if (lock.isLocked() && coverWindow_.load()) {
                items_.add(item);
                needsRedraw_ = true;
                requestFrame();
                return;
            }
        }
        if (!canStillGetCover()) {
            logNoCover("Table item", item->getId());
            return;
        }
        if (onGuiThread || platform.tickCount() - start >= kAddWaitMs)
            return;
        platform.sleepMs(10);
    }
}

void TableHud::removeTableItemLocked(const ItemRef& item)
{
    int index = -1;
    for (int i = 0; i < items_.count(); ++i) {
        if (items_.at(i) == item) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    if (index == pressedIndex_) {
        // The item under a right-button drag goes: the drag ends with it.
        dragging_ = false;
        pressedIndex_ = -1;
    } else if (index < pressedIndex_) {
        --pressedIndex_;
    }
    items_.removeAt(index);
    needsRedraw_ = true;
    requestFrame();
}

void TableHud::removeTableItem(const ItemRef& item)
{
    if (!item)
        return;
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked()) {
        writeLog(kCategory, "Timed out waiting for the Hud lock to remove an item");
        return;
    }
    removeTableItemLocked(item);
}

void TableHud::removeAllTableItems()
{
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked()) {
        writeLog(kCategory, "Timed out waiting for the Hud lock to remove all items");
        return;
    }
    for (int i = items_.count() - 1; i >= 1; --i)
        removeTableItemLocked(items_.at(i));
}

void TableHud::hand(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    ItemRef icon;
    {
        // The item list changes under the HUD lock on other threads; read item 0 under it too.
        TimedMutexLocker lock(mutex_, 500);
        if (lock.isLocked() && items_.count() > 0)
            icon = items_.at(0);
    }
    if (icon) {
        if (auto menu = icon.dynamicCast<TableItemServerMenu>())
            menu->hand(a, b, c, d);
        return;
    }
    if (!canStillGetCover()) {
        if (!noCoverLogged_.exchange(true))
            logNoCover("Hand", -1);
        return;
    }
    HudWindowMain::queueNew<Executor>(key_, a, b, c, d);
}

void TableHud::createCover()
{
    CoverState expected = CoverState::Waiting;
    if (!coverState_.compare_exchange_strong(expected, CoverState::Creating))
        return;
    OverlayPlatform& platform = overlayPlatform();

    writeLog("WindowCoverCreator", formatText("Creating cover object for 0x%08x", identity()));
    OverlayState::registerWindowClassesOnce();
    if (const int overlap = Settings::coverOverlap(); overlap != 0)
        OverlayState::setCoverMargin(overlap);
    const Point margin = OverlayState::coverMargin();

    Point origin;
    Size client;
    platform.clientOrigin(tableWindow_, origin);
    platform.clientSize(tableWindow_, client);
    // One margin only: the first update step gives the cover its final size.
    const Rect bounds{origin.x - margin.x, origin.y - margin.y, client.width + margin.x, client.height + margin.y};
    int lastError = 0;
    const WindowHandle cover = platform.createCover(tableWindow_, bounds, lastError);
    if (!cover) {
        writeLog("WindowCoverCreator (Error)",
                 formatText("Unable to create table cover window (GetLastError: %d, Parent HWND: %08x)", lastError,
                            static_cast<unsigned>(tableWindow_)));
        coverState_ = CoverState::Failed;
        return;
    }
    platform.showCover(cover, CoverShow::ShowNoActivate);
    if (Settings::adjustWindowPos())
        platform.placeCoverAboveTable(cover, tableWindow_);
    else
        platform.showCover(cover, CoverShow::Show);

    try {
        coverCreated(cover);
    } catch (const std::exception& e) {
        // A HUD half set up would keep a cover that never updates: take it down again.
        writeLog("WindowCoverCreator (Error)", formatText("Unable to set up table cover window: %s", e.what()));
        {
            std::lock_guard lock(mutex_);
            items_ = Array<ItemRef>();
            coverWindow_ = 0;
        }
        platform.linkCover(cover, 0);
        platform.destroyCover(cover);
        coverState_ = CoverState::Failed;
        return;
    }
    tableProcessId_ = platform.windowProcessId(tableWindow_);
    // One clock runs every cover's steps: the tick as the safety net, frames on demand.
    CoverSchedule::addCover(key_, tableWindow_, tableProcessId_.load(), Settings::bestPerformance() ? 2500 : 1000);
    writeLog("WindowCoverCreator",
             formatText("Cover object created for table '%s'. (%d)", platform.windowTitle(tableWindow_).c_str(),
                        margin.x));
    if (clientName_.starts_with("Full Tilt"))
        pinToFirstProcessor(tableProcessId_.load());

    CoverState creating = CoverState::Creating;
    coverState_.compare_exchange_strong(creating, CoverState::Running);
    if (gone_.load()) {
        // The owner went while the cover was being made; it must not outlive it.
        stop();
        update();
    }
}

void TableHud::coverCreated(WindowHandle cover)
{
    OverlayPlatform& platform = overlayPlatform();
    // Adopting the cover cannot be skipped: without it the window would be orphaned.
    std::lock_guard lock(mutex_);
    // Pointer polling for "OnGame" tables registers the cover here once it exists.
    mouseMonitored_ = clientName_.find("OnGame") != std::string::npos;
    coverWindow_ = cover;
    platform.linkCover(cover, key_);

    Size client;
    platform.clientSize(tableWindow_, client);
    ItemRef icon(new TableItemServerMenu(id_, menuValue_, mouseMonitored_));
    const Size iconSize = icon->getSize();
    icon->setPosition(client.width / 2 - iconSize.width / 2, 1, false);
    icon->setTransparency(0);
    items_.add(icon);
    needsRedraw_ = true;
    iconic_ = platform.isIconic(tableWindow_);
    reference_ = {creationRectangle_.width, creationRectangle_.height};
}

void TableHud::scalePoint(Point& p, bool toLayout)
{
    Size client;
    overlayPlatform().clientSize(tableWindow_, client);
    Size reference;
    {
        std::lock_guard lock(mutex_);
        reference = reference_;
    }
    p = scaleLayoutPoint(p, client, reference, toLayout);
}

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
        const bool onGuiThread = platform.isGuiThread();
        for (int i = 0; i < 50 && !step.try_lock(); ++i) {
            if (onGuiThread)
                GuiPump::waitDispatchingSent(10);
            else
                platform.sleepMs(10);
        }
        if (!step.owns_lock())
            return;
    }
    int stage = 0;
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
    const Point margin = OverlayState::coverMargin();

    const bool tableChanged = followTable(stage, margin);

    // The tooltip stage: the tooltip window opens here once tooltips exist;
    // a due time is consumed either way.
    stage = 3;
    {
        TimedMutexLocker lock(mutex_, 500);
        if (lock.isLocked() && tooltipDue_ != 0 && static_cast<int32_t>(platform.tickCount() - tooltipDue_) >= 0)
            tooltipDue_ = 0;
    }

    placeMenuIcon(stage);

    stage = 4;
    bool tableClosed = false;
    if (tableGone()) {
        writeLog(kCategory, formatText("[0x%08x] Table closed, shutting down.", identity()));
        stopRequested_ = true;
        needsRedraw_ = false;
        tableClosed = true;
    }

    if (!tableClosed) {
        stage = 5;
        if (platform.isIconic(tableWindow_)) {
            if (!iconic_.load()) {
                iconic_ = true;
                needsRedraw_ = false;
                platform.showCover(cover, CoverShow::Hide);
            }
        } else if (iconic_.load()) {
            iconic_ = false;
            needsRedraw_ = true;
            // What a hidden window kept of its picture is not to be relied on.
            shownFrame_.clear();
            platform.showCover(cover, CoverShow::ShowNoActivate);
        }

        if (!needsRedraw_.load()) {
            // The list is copied under the lock; the scan itself holds none.
            const Array<ItemRef> items = itemsSnapshot();
            for (const ItemRef& item : items) {
                if (item && item->takeChanged()) {
                    writeLog(kCategory, "Item needs refreshing...");
                    needsRedraw_ = true;
                    break;
                }
            }
        }

        if (needsRedraw_.load())
            repaint(stage, margin);
    }

    shutDownCover(stage);

    // A table on the move is followed at frame rate until it rests.
    if (follow_.afterStep(platform.tickCount(), tableChanged) && coverWindow_.load())
        requestFrame();
}

bool TableHud::tableGone()
{
    OverlayPlatform& platform = overlayPlatform();
    if (!platform.isWindow(tableWindow_))
        return true;
    // The handle may outlive the table: taken over by a window of another
    // process, it no longer names the table this cover was made for.
    const uint32_t owner = tableProcessId_.load();
    if (owner == 0 || platform.windowProcessId(tableWindow_) == owner)
        return false;
    writeLog(kCategory, formatText("[0x%08x] Table window 0x%08x now belongs to another process.", identity(),
                                   static_cast<unsigned>(tableWindow_)));
    return true;
}

bool TableHud::followTable(int& stage, Point margin)
{
    OverlayPlatform& platform = overlayPlatform();
    const WindowHandle cover = coverWindow_.load();

    stage = 1;
    bool moved = false;
    Point tableOrigin, coverOrigin;
    if (platform.clientOrigin(tableWindow_, tableOrigin) && platform.clientOrigin(cover, coverOrigin) &&
        (coverOrigin.x + margin.x != tableOrigin.x || coverOrigin.y + margin.y != tableOrigin.y) &&
        platform.isWindow(tableWindow_)) {
        // A move alone keeps the picture: the layered window is moved, not repainted.
        platform.moveCover(cover, {tableOrigin.x - margin.x, tableOrigin.y - margin.y});
        moved = true;
    }

    stage = 2;
    Size client;
    // A table that has just gone has no size: the cover keeps its own.
    if (!platform.clientSize(tableWindow_, client))
        return moved;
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
        platform.resizeCover(cover, wanted, Settings::adjustWindowPos());
        needsRedraw_ = true;
    }
    // The cover's first sizing is no sign of a table on the move.
    return moved || (resize && !firstSize);
}

void TableHud::placeMenuIcon(int& stage)
{
    stage = 6;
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

void TableHud::repaint(int& stage, Point margin)
{
    OverlayPlatform& platform = overlayPlatform();
    // Cleared first: a repaint that fails or throws still clears it, and a
    // request made while this repaint runs survives for the next step.
    needsRedraw_ = false;

    stage = 100;
    const Size size = getCoverSize();
    PlatformFailure failure;
    std::unique_ptr<CoverPaint> paint = platform.beginCoverPaint(size, stage, failure);
    if (!paint) {
        writeLog("WindowUpdateServer (Error)",
                 formatText("Unable to %s (GetLastError: %d)", failure.call.c_str(), failure.lastError));
        return;
    }
    stage = 104;
    Canvas& canvas = paint->canvas();
    const PixelView pixels = paint->pixels();
    stage = 1041; // the canvas fills without a pen: the transparent pen is its only mode

    Size client;
    platform.clientSize(tableWindow_, client);
    {
        stage = 1042;
        TimedMutexLocker lock(mutex_, 500);
        if (!lock.isLocked()) {
            // Presenting now would blank every item for a tick; try again at the next step.
            needsRedraw_ = true;
            return;
        }
        stage = 1043;
        const Size reference = reference_;
        stage = 105;
        for (int i = items_.count() - 1; i >= 0; --i) {
            const ItemRef item = items_.at(i);
            if (!item->isVisible())
                continue;
            stage = 106;
            item->calculate();
            const Point at = scaleLayoutPoint(item->getPosition(), client, reference, false);
            const int x = at.x + margin.x;
            const int y = at.y + margin.y;
            const Size itemSize = item->getSize();
            stage = 107;
            item->draw(canvas, x, y, itemSize.width, itemSize.height, 0);
            stage = 108;
            applyOpacity(pixels, {x, y, itemSize.width, itemSize.height}, item->getTransparency());
        }
    }

    present(stage, *paint, size);
    stage = 111;
    paint.reset();
}

void TableHud::present(int& stage, CoverPaint& paint, Size size)
{
    OverlayPlatform& platform = overlayPlatform();
    const WindowHandle cover = coverWindow_.load();
    stage = 109;
    Rect destination;
    platform.windowRect(cover, destination);
    // Only what changed goes to the window; a repaint that changed nothing
    // visible (a "refresh" without new text) costs no layered update at all.
    paintedFrame_.compute(paint.pixels(), size);
    const Rect dirty = paintedFrame_.changedSince(shownFrame_);
    if (dirty.width <= 0 || dirty.height <= 0)
        return;
    stage = 110;
    PlatformFailure failure;
    if (!platform.presentCover(cover, paint, destination, dirty, failure)) {
        writeLog("WindowUpdateServer (Error)",
                 formatText("Unable to UpdateLayeredWindow (GetLastError: %d)", failure.lastError));
        // Neither the window's picture nor the bitmap can be trusted now.
        shownFrame_.clear();
        paint.discardSurface();
        return;
    }
    std::swap(shownFrame_, paintedFrame_);
}

void TableHud::shutDownCover(int& stage)
{
    stage = 7;
    if (!stopRequested_.load())
        return;
    TimedMutexLocker lock(mutex_, 100);
    if (!lock.isLocked())
        return; // the request stays; the next step carries it out
    const WindowHandle cover = coverWindow_.load();
    if (!cover)
        return;
    OverlayPlatform& platform = overlayPlatform();
    removeAllTableItems();
    platform.linkCover(cover, 0);
    CoverSchedule::removeCover(key_);
    items_ = Array<ItemRef>();
    platform.destroyCover(cover);
    coverWindow_ = 0;
    coverState_ = CoverState::ShutDown;
    stopRequested_ = false;
}
