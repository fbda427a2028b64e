// One table's HUD: its life (start, the cover's adoption, destroy) and the
// cover's events. The commands: TableHudCommands.cpp.
#include "overlay/TableHud.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/TableItemServerMenu.h"
#include "overlay/CoverSchedule.h"
#include "overlay/DisplayChanges.h"
#include "overlay/HudRegistry.h"
#include "overlay/WindowCoverCreator.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowMouseMonitor.h"
#include "platform/OverlayPlatform.h"

TableHud::TableHud(const HudPorts& ports, int id, WindowHandle tableWindow, std::string clientName,
                   std::string layout, const Rect& rectangle, int menuValue)
    : identity_{id,
                HudRegistry::nextKey(),
                tableWindow,
                std::move(clientName),
                rectangle,
                menuValue,
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))},
      ports_(ports), items_(std::move(layout)), cover_(identity_, ports_.windows, ports_.covers, ports_.processes, flags_, items_),
      step_(identity_, ports_.windows, ports_.covers, flags_, items_, cover_, pointer_), pointer_(identity_, ports_, flags_, items_, cover_, step_.dpi())
{
}

TableHud::~TableHud() = default;

void TableHud::start()
{
    HudRegistry::add(identity_.key, weak_from_this());
    cover_.acquireLayeredUpdate();
    ports_.gui.queueNew<WindowCoverCreator>(identity_.key);
}

void TableHud::destroy()
{
    // gone is stored before the cover's handle is read, and the cover's
    // creation stores the handle before it reads gone: whichever runs second
    // sees the other and shuts the cover down, so a cover made during the
    // destruction never outlives it.
    flags_.gone = true;
    HudRegistry::remove(identity_.key);
    ports_.covers.removeCover(identity_.key);
    for (int attempt = 0; attempt < 3 && cover_.handle(); ++attempt) {
        stop();
        update();
    }
    cover_.closeNow();
    // After the cover is down: the monitor finds no HUD for the entry meanwhile.
    if (cover_.isMouseMonitored())
        WindowMouseMonitor::removeHud(identity_.key);
    cover_.releaseLayeredUpdate();
    items_.clear(500);
}

void TableHud::createCover()
{
    if (!cover_.create([this](WindowHandle cover) { adoptCover(cover); }))
        return;
    if (flags_.gone.load()) {
        // The owner went while the cover was being made; it must not outlive it.
        stop();
        update();
    }
}

void TableHud::adoptCover(WindowHandle cover)
{
    OverlayPlatform& platform = ports_.windows;
    Size client;
    platform.clientSize(identity_.tableWindow, client);
    const bool polled = cover_.isMouseMonitored();
    ItemRef icon(new TableItemServerMenu(identity_.id, identity_.menuValue, polled, ports_.menuPorts(),
                                         weak_from_this()));
    const Size iconSize = icon->getSize();
    icon->setPosition(client.width / 2 - iconSize.width / 2, 1);
    icon->setTransparency(0);
    const Rect& creation = identity_.creationRectangle;
    items_.adoptMenuIcon(icon, {creation.width, creation.height});
    flags_.needsRedraw = true;
    step_.startIconic(platform.isIconic(identity_.tableWindow));
    cover_.link(cover);
    // Pointer polling for "OnGame" tables; registered outside the HUD lock,
    // which the monitor's passes take.
    if (polled)
        WindowMouseMonitor::addCover(identity_.key, cover, ports_.windows, ports_.pointer);
}

bool TableHud::openMenuWindow(Point at, std::vector<PopupMenuEntry> entries, std::function<void(int)> listener)
{
    const WindowHandle cover = cover_.handle();
    if (!cover)
        return false;
    ports_.gui.queueNew<WindowMenuCreator>(ports_.windowPorts(), cover, at, std::move(entries), std::move(listener));
    return true;
}

bool TableHud::onWindowEvent(WindowHandle window, const WindowEvent& event)
{
    switch (event.kind) {
    case WindowEvent::Kind::Timer:
        // The hover's rest is over: the pointer opens its tooltip, the step has no part in it.
        if (event.timerId == PointerSession::kTooltipTimerId)
            pointer_.openDueTooltip();
        else
            update(); // the covers' steps run from one clock; a stray timer message just runs one more
        break;
    case WindowEvent::Kind::DisplayChanged:
        // Each cover hears it; the covers' frames are asked for once per frame however often.
        DisplayChanges::announce(ports_.covers);
        break;
    default:
        // A destroyed cover leaves the HUD, which the registry no longer finds.
        pointer_.route(window, event);
        break;
    }
    // Every cover message also reaches the system's default handling.
    return false;
}

bool TableHud::hasItemAt(Point p)
{
    Size client;
    ports_.windows.clientSize(identity_.tableWindow, client);
    const auto hit = items_.hitTest(p, client, 0);
    return hit && hit->item;
}
