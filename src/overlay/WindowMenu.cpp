#include "overlay/WindowMenu.h"

#include "platform/CoverSchedulePlatform.h"
#include "platform/DrawingDpi.h"
#include "platform/PointerPlatform.h"
#include "platform/TextBackend.h"

namespace {
constexpr const char* kCategory = "WindowMenu";
} // namespace

WindowMenu::WindowMenu(const WindowPorts& ports, WindowHandle owner, Point at, MenuWindowLayout layout,
                       Listener listener, int dpi)
    : CurrentWindow(ports), owner_(owner), at_(at), layout_(std::move(layout)), listener_(std::move(listener)), dpi_(dpi)
{
}

void WindowMenu::open(WindowHandle window)
{
    writeLog(kCategory, "Creating new Menu");
    if (!becomeCurrent(window))
        return;
    size_ = layout_.windowSize();
    Point p = at_;
    clampToMonitor(ports_.windows, p, size_.width, size_.height);
    bounds_ = {p.x, p.y, size_.width, size_.height};
    OverlayPlatform& platform = ports_.windows;
    platform.moveWindow(window, bounds_);
    platform.showWindow(window, CoverShow::ShowNoActivate);
    // The menu never takes the focus or the activation: the cover is owned by
    // the table, so the HUD's windows share the table's input state, and taking
    // the focus would wait for the table's thread (forever, on a frozen table).
    // It closes instead on a press anywhere outside it, and when the player
    // switches to another window (closeIfPlayerLeft).
    ports_.pointer.closeOnClickOutside(window, true);
    foregroundAtOpen_ = ports_.schedule.foregroundWindow();
    platform.invalidateWindow(window);
    writeLog(kCategory, "Menu created");
}

void WindowMenu::paint(Canvas& canvas)
{
    const DrawingDpi::Scope dpi(dpi_);
    OverlayPlatform& platform = ports_.windows;
    PointerPlatform& pointer = ports_.pointer;
    const Point hover = pointer.screenToClient(window_, pointer.cursorPosition());
    const MenuColours colours{platform.systemColour(SystemColour::Menu), platform.systemColour(SystemColour::MenuText),
                              platform.systemColour(SystemColour::Highlight)};
    layout_.paint(canvas, hover, colours);
}

void WindowMenu::onCurrentWindowEvent(const WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
    case Kind::MouseMove:
        onMouseMove(event.point);
        break;
    // A press needs no capture: a release outside the menu chooses nothing
    // either way, and taking the capture could wait for the table's thread.
    case Kind::LeftUp:
    case Kind::LeftDoubleClick:
        onLeftUp(event.point);
        break;
    default:
        break;
    }
}

void WindowMenu::onMouseMove(Point)
{
    TimedMutexLocker lock(overlayLock(), 500);
    // The highlight follows the pointer: the window repaints at once, reading
    // the pointer's position itself. Any thread may ask.
    if (lock.isLocked() && isCurrent())
        ports_.windows.invalidateWindow(window_);
}

void WindowMenu::onLeftUp(Point client)
{
    int commandId = 0;
    {
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked() || !isCurrent())
            return;
        const int index = layout_.entryAt(client);
        if (index < 0)
            return; // outside every entry, or on a separator
        commandId = layout_.entries()[static_cast<size_t>(index)].id;
        close();
    }
    if (listener_)
        listener_(commandId);
}

void WindowMenu::close()
{
    // Kept alive to the end: it may have been the last reference's holder.
    const std::shared_ptr<WindowMenu> self = shared_from_this();
    stopBeingCurrent();
    ports_.windows.destroyWindow(window_);
}

void WindowMenu::onDestroyed(WindowHandle window) { ports_.pointer.closeOnClickOutside(window, false); }

void WindowMenu::closeIfPlayerLeft()
{
    // The tick never waits here: a busy lock is looked at again at the next tick.
    TimedMutexLocker lock(overlayLock(), 0);
    if (!lock.isLocked())
        return;
    const std::shared_ptr<WindowMenu> menu = current();
    if (!menu)
        return;
    // The menu itself and its cover never take the activation, so any other
    // change of the foreground window is the player turning elsewhere (a
    // switch by keyboard, another program coming up): the menu goes, as it
    // did when it lost the focus.
    const WindowHandle foreground = menu->ports_.schedule.foregroundWindow();
    if (foreground == menu->foregroundAtOpen_ || foreground == menu->window_ || foreground == menu->owner_)
        return;
    writeLog(kCategory, "The player turned to another window: the menu closes");
    menu->close();
}

void WindowMenuCreator::execute()
{
    // The entries are measured for the monitor of the cover the menu opens from.
    const int dpi = ports_.windows.windowDpi(owner_);
    const DrawingDpi::Scope scope(dpi);
    auto menu = std::make_shared<WindowMenu>(ports_, owner_, at_,
                                             MenuWindowLayout(std::move(entries_), ports_.text.defaultGuiFont()),
                                             std::move(listener_), dpi);
    WindowMenu::create(menu, OverlayWindowKind::Menu, owner_, at_, "Unable to create Menu window");
}
