// The cover window of one table's HUD (the dispatcher holds it through
// WindowUpdaterServer): creation, adoption, the cover's events, shut-down.
#include "overlay/TableHud.h"

#include <exception>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverSchedule.h"
#include "overlay/DisplayChanges.h"
#include "overlay/UpdateStage.h"
#include "overlay/WindowClasses.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowMouseMonitor.h"
#include "platform/GuiWorkQueue.h"
#include "platform/OverlayPlatform.h"
#include "platform/ProcessControl.h"

namespace {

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

void TableHud::createCover()
{
    CoverState expected = CoverState::Waiting;
    if (!coverState_.compare_exchange_strong(expected, CoverState::Creating))
        return;
    OverlayPlatform& platform = overlayPlatform();

    writeLog("WindowCoverCreator", formatText("Creating cover object for 0x%08x", identity()));
    registerWindowClassesOnce();
    if (const int overlap = Settings::coverOverlap(); overlap != 0)
        setCoverMargin(overlap);
    const Point margin = coverMargin();

    // Said before the cover is made, so that it also explains a cover the system refuses to an elevated table.
    const uint32_t tableProcess = platform.windowProcessId(tableWindow_);
    noteTableIntegrity(tableProcess, tableWindow_, identity());
    const WindowHandle cover = openCoverWindow(margin);
    if (!cover || !adoptCover(cover)) {
        coverState_ = CoverState::Failed;
        return;
    }
    tableProcessId_ = tableProcess;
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

WindowHandle TableHud::openCoverWindow(Point margin)
{
    OverlayPlatform& platform = overlayPlatform();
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
        return 0;
    }
    // A new window starts at the top of the Z-order; the cover belongs directly
    // above its table, under any table stacked over that one.
    platform.showCoverAboveTable(cover, tableWindow_);
    return cover;
}

bool TableHud::adoptCover(WindowHandle cover)
{
    try {
        coverCreated(cover);
        return true;
    } catch (const std::exception& e) {
        // A HUD half set up would keep a cover that never updates: take it down again.
        writeLog("WindowCoverCreator (Error)", formatText("Unable to set up table cover window: %s", e.what()));
        {
            std::lock_guard lock(mutex_);
            items_ = Array<ItemRef>();
            coverWindow_ = 0;
        }
        OverlayPlatform& platform = overlayPlatform();
        platform.linkCover(cover, 0);
        platform.destroyCover(cover);
        return false;
    }
}

void TableHud::coverCreated(WindowHandle cover)
{
    adoptCoverLocked(cover);
    // Pointer polling for "OnGame" tables; registered outside the HUD lock,
    // which the monitor's passes take.
    if (mouseMonitored_.load())
        WindowMouseMonitor::addCover(key_, cover);
}

void TableHud::adoptCoverLocked(WindowHandle cover)
{
    OverlayPlatform& platform = overlayPlatform();
    // Adopting the cover cannot be skipped: without it the window would be orphaned.
    std::lock_guard lock(mutex_);
    mouseMonitored_ = clientName_.find("OnGame") != std::string::npos;
    coverWindow_ = cover;
    platform.linkCover(cover, key_);

    Size client;
    platform.clientSize(tableWindow_, client);
    ItemRef icon(new TableItemServerMenu(id_, menuValue_, mouseMonitored_, weak_from_this()));
    const Size iconSize = icon->getSize();
    icon->setPosition(client.width / 2 - iconSize.width / 2, 1, false);
    icon->setTransparency(0);
    items_.add(icon);
    needsRedraw_ = true;
    iconic_ = platform.isIconic(tableWindow_);
    reference_ = {creationRectangle_.width, creationRectangle_.height};
}

bool TableHud::openMenuWindow(Point at, std::vector<PopupMenuEntry> entries, std::function<void(int)> listener)
{
    const WindowHandle cover = coverWindow_.load();
    if (!cover)
        return false;
    queueNewOnGuiThread<WindowMenuCreator>(cover, at, std::move(entries), std::move(listener));
    return true;
}

bool TableHud::onWindowEvent(WindowHandle window, const WindowEvent& event)
{
    switch (event.kind) {
    case WindowEvent::Kind::Timer:
        // The covers' steps run from one clock; a stray timer message just runs one more.
        update();
        break;
    case WindowEvent::Kind::DisplayChanged:
        // Each cover hears it; the covers' frames are asked for once per frame however often.
        DisplayChanges::announce();
        break;
    default:
        // A destroyed cover leaves the HUD, which the registry no longer finds.
        routePointerEvent(window, event);
        break;
    }
    // Every cover message also reaches the system's default handling.
    return false;
}

void TableHud::shutDownCover(int& stage)
{
    stage = UpdateStage::ShutDown;
    if (!stopRequested_.load())
        return;
    TimedMutexLocker lock(mutex_, 100);
    if (!lock.isLocked())
        return; // the request stays; the next step carries it out
    const WindowHandle cover = coverWindow_.load();
    if (!cover)
        return;
    removeAllTableItems();
    items_ = Array<ItemRef>();
    closeCover(cover);
    coverWindow_ = 0;
    stopRequested_ = false;
}

void TableHud::closeCover(WindowHandle cover)
{
    OverlayPlatform& platform = overlayPlatform();
    platform.linkCover(cover, 0);
    CoverSchedule::removeCover(key_);
    // Off the GUI thread the platform posts the close to the window's own thread.
    platform.destroyCover(cover);
    coverState_ = CoverState::ShutDown;
}
