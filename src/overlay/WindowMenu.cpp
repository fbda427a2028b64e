#include "overlay/WindowMenu.h"

#include "platform/DrawingDpi.h"
#include "platform/PointerPlatform.h"
#include "platform/TextBackend.h"

namespace {
constexpr const char* kCategory = "WindowMenu";
} // namespace

WindowMenu::WindowMenu(WindowHandle owner, Point at, MenuWindowLayout layout, Listener listener, int dpi)
    : owner_(owner), at_(at), layout_(std::move(layout)), listener_(std::move(listener)), dpi_(dpi)
{
}

void WindowMenu::open(WindowHandle window)
{
    writeLog(kCategory, "Creating new Menu");
    if (!becomeCurrent(window))
        return;
    size_ = layout_.windowSize();
    Point p = at_;
    clampToMonitor(p, size_.width, size_.height);
    bounds_ = {p.x, p.y, size_.width, size_.height};
    OverlayPlatform& platform = overlayPlatform();
    platform.moveWindow(window, bounds_);
    platform.showWindow(window, CoverShow::ShowNoActivate);
    // With the focus, a click anywhere else takes it away and closes the menu.
    platform.focusWindow(window);
    platform.invalidateWindow(window);
    writeLog(kCategory, "Menu created");
}

void WindowMenu::paint(Canvas& canvas)
{
    const DrawingDpi::Scope dpi(dpi_);
    OverlayPlatform& platform = overlayPlatform();
    PointerPlatform& pointer = pointerPlatform();
    const Point hover = pointer.screenToClient(window_, pointer.cursorPosition());
    const MenuColours colours{platform.systemColour(SystemColour::Menu), platform.systemColour(SystemColour::MenuText),
                              platform.systemColour(SystemColour::Highlight)};
    layout_.paint(canvas, hover, colours);
}

void WindowMenu::onCurrentWindowEvent(const WindowEvent& event)
{
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
    case Kind::FocusLost:
        close();
        break;
    case Kind::MouseMove:
        onMouseMove(event.point);
        break;
    case Kind::LeftDown:
        pointerPlatform().setCapture(window_);
        break;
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
        overlayPlatform().invalidateWindow(window_);
}

void WindowMenu::onLeftUp(Point client)
{
    PointerPlatform& pointer = pointerPlatform();
    if (pointer.captureWindow() == window_)
        pointer.releaseCapture();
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
    overlayPlatform().destroyWindow(window_);
}

void WindowMenuCreator::execute()
{
    // The entries are measured for the monitor of the cover the menu opens from.
    const int dpi = overlayPlatform().windowDpi(owner_);
    const DrawingDpi::Scope scope(dpi);
    auto menu = std::make_shared<WindowMenu>(owner_, at_,
                                             MenuWindowLayout(std::move(entries_), textBackend().defaultGuiFont()),
                                             std::move(listener_), dpi);
    WindowMenu::create(menu, OverlayWindowKind::Menu, owner_, at_, "Unable to create Menu window");
}
