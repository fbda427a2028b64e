// The dispatcher's commands to one table's HUD, carried to its parts.
#include "overlay/TableHud.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverSchedule.h"
#include "overlay/WindowCoverCreator.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"

namespace {

constexpr const char* kLogCategory = "WindowUpdaterServer";
constexpr int kAddWaitMs = 10000;

} // namespace

void TableHud::requestFrame() { ports_.covers.requestFrame(identity_.key); }

void TableHud::redrawSoon()
{
    flags_.needsRedraw = true;
    requestFrame();
}

void TableHud::setItemVisible(const ItemRef& item, bool visible)
{
    if (!item) {
        writeLog(kLogCategory, visible ? "Trying to show a null table item" : "Trying to hide a null table item");
        return;
    }
    if (!items_.setVisible(item, visible, 500)) {
        writeLog(kLogCategory, formatText("Timed out waiting for the Hud lock to %s an item", visible ? "show" : "hide"));
        return;
    }
    redrawSoon();
}

void TableHud::setLayout(const std::string& layout)
{
    if (!items_.setLayout(layout, 200))
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to set the layout");
}

void TableHud::stop()
{
    writeLog(kLogCategory, formatText("Stopping Hud for object 0x%08x", identity()));
    // The flag is atomic, so the request is never lost to a busy lock.
    flags_.stopRequested = true;
}

void TableHud::refresh() { redrawSoon(); }

void TableHud::refreshForClient()
{
    if (flags_.clientChanged.exchange(false))
        flags_.needsRedraw = true;
    requestFrame();
}

void TableHud::setMenuItemPos(int x, int y)
{
    const std::optional<bool> placed = items_.placeMenuIconAt({x, y}, 100);
    if (!placed) {
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to place the menu icon");
        return;
    }
    if (*placed)
        redrawSoon();
    else if (!canStillGetCover())
        cover_.logNoCover("Menu icon place", -1); // kept for a cover that will not come
}

void TableHud::addTableItem(const ItemRef& item, int transparency)
{
    if (!item)
        return;
    item->setTransparency(transparency);

    OverlayPlatform& platform = ports_.windows;
    // On the GUI thread (commands run there with performance options 1 and 3)
    // nothing else can create the cover while this waits, so create it now.
    const bool guiThread = onGuiThread();
    if (guiThread && cover_.isWaiting())
        createCover();

    const uint32_t start = platform.tickCount();
    for (;;) {
        // The cover is looked at under the HUD lock: its shut-down forgets it under the same lock.
        if (items_.addIf(item, [this] { return cover_.handle() != 0; }, 500)) {
            redrawSoon();
            return;
        }
        if (!canStillGetCover()) {
            cover_.logNoCover("Table item", item->getId());
            return;
        }
        if (guiThread || platform.tickCount() - start >= kAddWaitMs)
            return;
        platform.sleepMs(10);
    }
}

void TableHud::removeTableItem(const ItemRef& item)
{
    if (!item)
        return;
    const std::optional<bool> removed = items_.remove(item, 500);
    if (!removed) {
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to remove an item");
        return;
    }
    if (!*removed)
        return;
    pointer_.forget(item);
    redrawSoon();
}

void TableHud::removeAllTableItems()
{
    const std::optional<Array<ItemRef>> removed = items_.removeAllButIcon(500);
    if (!removed) {
        writeLog(kLogCategory, "Timed out waiting for the Hud lock to remove all items");
        return;
    }
    for (const ItemRef& item : *removed)
        pointer_.forget(item);
    if (removed->count() > 0)
        redrawSoon();
}

void TableHud::hand(const std::string& handId, const std::string& board, const std::string& tag,
                    const std::string& players)
{
    // The item list changes under the HUD lock on other threads; item 0 is read under it too.
    const ItemRef icon = items_.menuIcon(500).value_or(ItemRef());
    if (icon) {
        if (auto menu = icon.dynamicCast<TableItemServerMenu>())
            menu->hand(handId, board, tag, players);
        return;
    }
    if (!canStillGetCover()) {
        cover_.logNoCoverOnce("Hand", -1);
        return;
    }
    ports_.gui.queueNew<HandRetry>(identity_.key, handId, board, tag, players);
}

void TableHud::scalePoint(Point& p, bool toLayout)
{
    Size client;
    ports_.windows.clientSize(identity_.tableWindow, client);
    p = scaleLayoutPoint(p, client, items_.reference(), toLayout);
}
