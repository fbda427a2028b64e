/*
 * Shows a tooltip's lines in a framed box and closes it once the pointer has left the item's area.
 * The creator first settles what happens to a tooltip already open, then builds the new one;
 * open() measures the lines to size the window, and paint() draws them with the same font and DPI.
 * After that only timer events matter.
 */
#include "overlay/WindowToolTip.h"

#include "overlay/PointerGeometry.h"
#include "platform/DrawingDpi.h"
#include "platform/PointerPlatform.h"
#include "platform/TextBackend.h"

namespace {

constexpr int kTimerMs = 100;
constexpr Colour kWhite{0xFFFFFF};

} // namespace

WindowToolTip::WindowToolTip(const WindowPorts& ports, WindowHandle owner, Point at, const Rect& itemRect,
                             std::string text)
    : CurrentWindow(ports), owner_(owner), at_(at), itemRect_(itemRect), text_(std::move(text)),
      lines_(tooltipLines(text_)), dpi_(ports.windows.windowDpi(owner))
{
}

void WindowToolTip::open(WindowHandle window)
{
    writeLog("WindowToolTip", "Creating new tip: " + text_);
    if (!becomeCurrent(window))
        return;
    TextBackend& text = ports_.text;
    const Font font = text.defaultGuiFont();
    std::vector<Size> extents;
    for (const std::string& line : lines_)
        extents.push_back(text.measure(font, dpi_, line));
    size_ = tooltipSize(extents);

    showAt(at_, kTimerMs);
}

void WindowToolTip::close()
{
    writeLog("WindowToolTip", "Closing Tooltip");
    stopBeingCurrent();
    OverlayPlatform& platform = ports_.windows;
    platform.killWindowTimer(window_, kTimerId);
    platform.destroyWindow(window_);
}

void WindowToolTip::onTimer()
{
    PointerPlatform& pointer = ports_.pointer;
    // The area is in the owner's client coordinates, so it follows the owner when that moves. With
    // the owner's client area at screen (300, 200) and an area of {10, 10, 50, 20}, a pointer at
    // (320, 215) becomes (20, 15) and keeps the tooltip; (400, 215) becomes (100, 15) and closes
    // it.
    if (!itemRect_.contains(pointer.screenToClient(owner_, pointer.cursorPosition())))
        close();
}

void WindowToolTip::paint(Canvas& canvas)
{
    const DrawingDpi::Scope dpi(dpi_);
    const Colour ink = ports_.windows.systemColour(SystemColour::InfoText);
    const int right = size_.width - 1;
    const int bottom = size_.height - 1;
    canvas.fillRect({0, 0, size_.width, size_.height}, kWhite);
    // A one-pixel frame inside the window, as a rectangle drawn with a pen is.
    canvas.drawLine({0, 0}, {right, 0}, ink);
    // Lines leave out their end point, so each side starts at the corner the one before left
    // unpainted.
    canvas.drawLine({right, 0}, {right, bottom}, ink);
    canvas.drawLine({right, bottom}, {0, bottom}, ink);
    canvas.drawLine({0, bottom}, {0, 0}, ink);
    canvas.setFont(ports_.text.defaultGuiFont());
    canvas.setTextColour(ink);
    int y = 3;
    for (const std::string& line : lines_) {
        canvas.drawText(line, {3, y});
        y += canvas.textExtent(line).height;
    }
}

void WindowToolTip::onCurrentWindowEvent(const WindowEvent& event)
{
    if (event.kind == WindowEvent::Kind::Timer)
        onTimer();
}

void WindowToolTipCreator::execute()
{
    {
        // If the lock can't be had within 500 ms, the request is dropped and no tooltip opens. The
        // block releases the lock before the new window is created.
        TimedMutexLocker lock(overlayLock(), 500);
        if (!lock.isLocked())
            return;
        if (const auto open = WindowToolTip::current()) {
            if (open->text() == text_)
                return;
            open->close();
        }
    }
    const Point at{at_.x, tooltipTop(at_.y, ports_.pointer.cursorHeight())};
    WindowToolTip::create(std::make_shared<WindowToolTip>(ports_, owner_, at, itemRect_, text_), OverlayWindowKind::Tooltip,
                          owner_, at, "Unable to create table tooltip window");
}
