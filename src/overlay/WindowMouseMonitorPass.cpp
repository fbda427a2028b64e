// One pass of the mouse monitor: where the pointer is, which window is under
// it, and the calls a cover, the popup or the menu would have had from its
// own pointer messages.
#include "overlay/WindowMouseMonitor.h"

#include <exception>
#include <memory>

#include "core/Log.h"
#include "overlay/CoverMargin.h"
#include "overlay/HudRegistry.h"
#include "overlay/OverlayLock.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMenu.h"
#include "overlay/WindowPopup.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"

bool WindowMouseMonitor::needsPolling()
{
    return newCovers_.load() || popupOrMenuOpen();
}

bool WindowMouseMonitor::popupOrMenuOpen()
{
    std::lock_guard lock(overlayLock());
    return WindowPopup::current() || WindowMenu::current();
}

void WindowMouseMonitor::pass()
{
    const bool newCovers = takeNewCovers();
    PointerPlatform& pointer = pointer_;
    const Point screen = pointer.cursorPosition();
    const bool left = pointer.buttonDown(PointerButton::Left);
    const bool right = pointer.buttonDown(PointerButton::Right);
    // A pointer at rest with its buttons as they were has nothing new to tell
    // a cover (a hover at the same point changes nothing). The window lookup,
    // the costly part of a pass, is then left out, unless a popup or a menu,
    // which may have opened under the resting pointer, is open.
    const PointerState state{screen, left, right};
    if (!newCovers && state == last_ && !popupOrMenuOpen())
        return;
    last_ = state;
    const WindowHandle under = pointer.windowFromPoint(screen);

    for (MonitoredCover& entry : monitored_) {
        if (entry.cover != under)
            continue;
        const std::shared_ptr<TableHud> hud = HudRegistry::find(entry.hudKey);
        if (!hud)
            break;
        const Point client = pointer.screenToClient(entry.cover, screen);
        const Point margin = coverMargin();
        const Point tablePoint{client.x - margin.x, client.y - margin.y};
        // The system may name the cover even where it is fully transparent:
        // only a point over one of its items (or a press begun on one) is the
        // cover's; elsewhere the pointer is over what lies beneath.
        if (entry.leftDown || entry.rightDown || hud->hasItemAt(tablePoint)) {
            serveCover(entry, *hud, tablePoint, screen, left, right);
            return;
        }
        break;
    }
    serveWindows(screen, under, left);
}

void WindowMouseMonitor::serveCover(MonitoredCover& entry, TableHud& hud, Point p, Point screen, bool left,
                                    bool right)
{
    if (hud.coverHeardPointerAt(screen)) {
        // The cover's own messages reach the HUD here (the table's program
        // keeps nothing from it): polling would click and drag everything twice.
        entry.leftDown = left;
        entry.rightDown = right;
        return;
    }
    // Each call is guarded on its own, and the button state is recorded
    // before the call: a handler that throws is logged once, not again at
    // every pass while the button stays down.
    auto guarded = [](auto&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            logException(e.what());
        } catch (...) {
            logException("");
        }
    };
    const WindowHandle cover = entry.cover;
    guarded([&] { hud.onMouseMove(cover, p); });
    if (left != entry.leftDown) {
        entry.leftDown = left;
        writeLog(kLogCategory, left ? "Sending LButtonDown" : "Sending LButtonUp");
        guarded([&] { left ? hud.onLeftDown(cover, p) : hud.onLeftUp(cover, p); });
    }
    if (right != entry.rightDown) {
        entry.rightDown = right;
        guarded([&] { right ? hud.onRightDown(cover, p) : hud.onRightUp(cover, p); });
    }
}

void WindowMouseMonitor::serveWindows(Point screen, WindowHandle under, bool left)
{
    std::lock_guard lock(overlayLock());
    // The popup and the menu lie above their cover: where the system names a
    // cover at one of its transparent points, their own area decides.
    auto isUnder = [&](WindowHandle window) {
        Rect area;
        return window != 0 &&
               (window == under || (windows_.windowRect(window, area) && area.contains(screen)));
    };
    PointerPlatform& pointer = pointer_;
    if (const std::shared_ptr<WindowPopup> popup = WindowPopup::current(); popup && isUnder(popup->window())) {
        popup->onMouseMove(pointer.screenToClient(popup->window(), screen));
        if (left)
            popup->close();
    }
    if (const std::shared_ptr<WindowMenu> menu = WindowMenu::current(); menu && isUnder(menu->window())) {
        const Point client = pointer.screenToClient(menu->window(), screen);
        menu->onMouseMove(client);
        if (left)
            menu->onLeftUp(client);
    }
}
