#include "overlay/WindowMenu.h"

#include "core/Log.h"
#include "overlay/CoverPixels.h"
#include "overlay/OverlayLock.h"
#include "overlay/WindowObjects.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"
#include "platform/TextBackend.h"

namespace {

constexpr const char* kCategory = "WindowMenu";

// Guarded by the overlay lock.
std::shared_ptr<WindowMenu>& current()
{
    static std::shared_ptr<WindowMenu> menu;
    return menu;
}

} // namespace

std::shared_ptr<WindowMenu> currentMenuLocked() { return current(); }

WindowMenu::WindowMenu(WindowHandle owner, Point at, MenuWindowLayout layout, Listener listener)
    : owner_(owner), at_(at), layout_(std::move(layout)), listener_(std::move(listener))
{
}

bool WindowMenu::open(WindowHandle window)
{
    OverlayPlatform& platform = overlayPlatform();
    window_ = window;
    writeLog(kCategory, "Creating new Menu");
    std::shared_ptr<WindowMenu> previous;
    {
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked()) {
            writeLog("WindowMenu (Error)", "Timed out waiting for the overlay lock; the menu does not open");
            closed_ = true;
            platform.destroyWindow(window);
            return false;
        }
        previous = current();
        current() = shared_from_this();
        if (previous)
            previous->closed_ = true;
    }
    // Outside the lock: destroying the old window delivers its last events,
    // which look for the current menu themselves.
    if (previous)
        platform.destroyWindow(previous->window_);

    const Size size = layout_.windowSize();
    Point p = at_;
    clampToMonitor(p, size.width, size.height);
    bounds_ = {p.x, p.y, size.width, size.height};
    platform.moveWindow(window, bounds_);
    platform.showWindow(window, CoverShow::ShowNoActivate);
    // With the focus, a click anywhere else takes it away and closes the menu.
    platform.focusWindow(window);
    platform.invalidateWindow(window);
    writeLog(kCategory, "Menu created");
    return true;
}

bool WindowMenu::isCurrentLocked() const { return !closed_ && current().get() == this; }

bool WindowMenu::onWindowEvent(WindowHandle window, const WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
    case Kind::Paint: {
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked() || !isCurrentLocked())
            return false; // the default handling validates the window
        paint(window);
        return true;
    }
    case Kind::FocusLost:
        close();
        return false;
    case Kind::MouseMove:
        onMouseMove(event.point);
        return false;
    case Kind::LeftDown: {
        TimedMutexLocker lock(overlayLock(), 500);
        if (lock.isLocked() && isCurrentLocked())
            pointerPlatform().setCapture(window);
        return false;
    }
    case Kind::LeftUp:
    case Kind::LeftDoubleClick:
        onLeftUp(event.point);
        return false;
    case Kind::Destroyed: {
        // However the window goes (its owner, the cover, may take it along),
        // the current menu must not point at it afterwards.
        TimedMutexLocker lock(overlayLock(), 500);
        if (lock.isLocked() && current().get() == this)
            current().reset();
        closed_ = true;
        return false;
    }
    default:
        return false;
    }
}

void WindowMenu::paint(WindowHandle window)
{
    OverlayPlatform& platform = overlayPlatform();
    const Point hover = pointerPlatform().screenToClient(window, pointerPlatform().cursorPosition());
    const MenuColours colours{platform.systemColour(SystemColour::Menu), platform.systemColour(SystemColour::MenuText),
                              platform.systemColour(SystemColour::Highlight)};
    platform.paintWindow(window, layout_.windowSize(),
                         [&](Canvas& canvas) { layout_.paint(canvas, hover, colours); });
}

void WindowMenu::onMouseMove(Point)
{
    TimedMutexLocker lock(overlayLock(), 500);
    // The highlight follows the pointer: the window repaints at once, reading
    // the pointer's position itself.
    if (lock.isLocked() && isCurrentLocked())
        overlayPlatform().invalidateWindow(window_);
}

void WindowMenu::onLeftUp(Point client)
{
    pointerPlatform().releaseCapture();
    int commandId = 0;
    {
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked() || !isCurrentLocked())
            return;
        const int index = layout_.entryAt(client);
        if (index < 0)
            return; // outside every entry, or on a separator
        commandId = layout_.entries()[static_cast<size_t>(index)].id;
    }
    close();
    if (listener_)
        listener_(commandId);
}

void WindowMenu::close()
{
    // Kept alive to the end: dropping the current menu may drop the last reference.
    const std::shared_ptr<WindowMenu> self = shared_from_this();
    {
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked()) {
            writeLog("WindowMenu (Error)", "Timed out waiting for the overlay lock; the menu stays open");
            return;
        }
        if (closed_)
            return;
        closed_ = true;
        if (current().get() == this)
            current().reset();
    }
    overlayPlatform().destroyWindow(window_);
}

void WindowMenuCreator::execute()
{
    auto menu = std::make_shared<WindowMenu>(owner_, at_,
                                             MenuWindowLayout(std::move(entries_), textBackend().defaultGuiFont()),
                                             std::move(listener_));
    const uint32_t key = WindowObjects::add(menu);
    int lastError = 0;
    const WindowHandle window =
        overlayPlatform().createOverlayWindow(OverlayWindowKind::Menu, owner_, {at_.x, at_.y, 10, 10}, key, lastError);
    if (!window) {
        WindowObjects::remove(key);
        writeLog("WindowCoverCreator (Error)", "Unable to create Menu window");
        return;
    }
    menu->open(window);
}
