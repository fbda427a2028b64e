// The HUD of one table (the dispatcher holds it through WindowUpdaterServer):
// its life (start, destroy), its item list and the commands that change it.
#include "overlay/TableHud.h"

#include "core/ClientDeparture.h"
#include "core/Format.h"
#include "core/Log.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudRegistry.h"
#include "overlay/LayeredUpdateUsers.h"
#include "overlay/WindowCoverCreator.h"
#include "overlay/WindowMouseMonitor.h"
#include "platform/GuiThread.h"
#include "platform/GuiWorkQueue.h"
#include "platform/OverlayPlatform.h"

namespace {

constexpr int kAddWaitMs = 10000;

bool groupHoldsChild(const ItemRef& candidate, const ItemRef& item)
{
    if (candidate->getTypeName() != "TableItemGroup")
        return false;
    auto group = candidate.dynamicCast<TableItemServerGroup>();
    return group && group->hasChild(item);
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
    layeredAcquired_ = acquireLayeredUpdate();
    queueNewOnGuiThread<WindowCoverCreator>(key_);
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
    if (const WindowHandle cover = coverWindow_.exchange(0)) {
        // The steps could not shut the cover down (the HUD lock stayed taken):
        // the window must not stay on the table with nobody to update it.
        writeLog("WindowUpdaterServer (Error)",
                 formatText("[0x%08x] The cover was not shut down after three steps; it is closed.", identity()));
        closeCover(cover);
    }
    // After the cover is down: the monitor finds no HUD for the entry meanwhile.
    if (mouseMonitored_.load())
        WindowMouseMonitor::removeHud(key_);
    if (layeredAcquired_.exchange(false))
        releaseLayeredUpdate();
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
    // Once the client has left, nothing waits for a cover: the GUI thread is
    // waiting for the command thread and makes no more covers.
    const CoverState state = coverState_.load();
    return !gone_.load() && state != CoverState::Failed && state != CoverState::ShutDown &&
           !ClientDeparture::announced();
}

Array<ItemRef> TableHud::itemsSnapshot() const
{
    std::lock_guard lock(mutex_);
    return items_.clone();
}

void TableHud::setItemVisible(const ItemRef& item, bool visible)
{
    if (!item) {
        writeLog(kLogCategory, visible ? "Trying to show a null table item" : "Trying to hide a null table item");
        return;
    }
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked()) {
        writeLog(kLogCategory, formatText("Timed out waiting for the Hud lock to %s an item", visible ? "show" : "hide"));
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
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to set the layout");
}

void TableHud::stop()
{
    writeLog(kLogCategory, formatText("Stopping Hud for object 0x%08x", identity()));
    // The flag is atomic, so the request is never lost to a busy lock.
    stopRequested_ = true;
}

void TableHud::refresh()
{
    needsRedraw_ = true;
    requestFrame();
}

void TableHud::refreshForClient()
{
    if (clientChanged_.exchange(false))
        needsRedraw_ = true;
    requestFrame();
}

void TableHud::requestFrame() { CoverSchedule::requestFrame(key_); }

void TableHud::setMenuItemPos(int x, int y)
{
    TimedMutexLocker lock(mutex_, 100);
    if (!lock.isLocked()) {
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to place the menu icon");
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
    const char* reason = ClientDeparture::announced() ? "the client left"
                         : gone_.load()                ? "the Hud is gone"
                         : coverState_.load() == CoverState::Failed ? "its cover could not be created"
                                                                    : "its cover was shut down";
    writeLog(kLogCategory, formatText("%s for table %d dropped (item %d): %s", what, id_, itemId, reason));
}

void TableHud::addTableItem(const ItemRef& item, int transparency)
{
    if (!item)
        return;
    item->setTransparency(transparency);

    OverlayPlatform& platform = overlayPlatform();
    // On the GUI thread (commands run there with performance options 1 and 3)
    // nothing else can create the cover while this waits, so create it now.
    const bool guiThread = onGuiThread();
    if (guiThread && coverState_.load() == CoverState::Waiting)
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
        if (guiThread || platform.tickCount() - start >= kAddWaitMs)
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
    forgetPointerStateOf(index);
    failingItems_.erase(item.raw());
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
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to remove an item");
        return;
    }
    removeTableItemLocked(item);
}

void TableHud::removeAllTableItems()
{
    TimedMutexLocker lock(mutex_, 500);
    if (!lock.isLocked()) {
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to remove all items");
        return;
    }
    for (int i = items_.count() - 1; i >= 1; --i)
        removeTableItemLocked(items_.at(i));
}

void TableHud::hand(const std::string& handId, const std::string& board, const std::string& tag,
                    const std::string& players)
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
            menu->hand(handId, board, tag, players);
        return;
    }
    if (!canStillGetCover()) {
        if (!noCoverLogged_.exchange(true))
            logNoCover("Hand", -1);
        return;
    }
    queueNewOnGuiThread<HandRetry>(key_, handId, board, tag, players);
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

