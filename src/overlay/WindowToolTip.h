#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"
#include "overlay/CurrentWindow.h"
#include "platform/GuiWorkQueue.h"

// The one tooltip window of the process: a small framed box with an item's
// tooltip text that closes when the pointer leaves the item's area. Opening
// another tooltip closes it.
class WindowToolTip : public CurrentWindow<WindowToolTip> {
public:
    // owner: the window whose client coordinates itemRect uses (the table, or a popup).
    WindowToolTip(const WindowPorts& ports, WindowHandle owner, Point at, const Rect& itemRect, std::string text);

    // Adopts the created window: becomes current, takes its size from the
    // text, stays on the monitor, shows itself and starts its 100 ms timer.
    void open(WindowHandle window);
    // Destroys the window; the tooltip stops being current.
    void close();
    // Every 100 ms: closes once the pointer is outside the item's area.
    void onTimer();
    void paint(Canvas& canvas) override;

    const std::string& text() const { return text_; }
    const char* errorCategory() const override { return "WTC (Error)"; }

private:
    void onCurrentWindowEvent(const WindowEvent& event) override;

    const WindowHandle owner_;
    const Point at_;
    const Rect itemRect_;
    const std::string text_;
    const std::vector<std::string> lines_;
    // The owner's DPI: the text is made for the monitor the tooltip opens on.
    const int dpi_;
};

// Opens a tooltip on the GUI thread, below the pointer position given (screen).
// A tooltip with the same text already open stays as it is.
class WindowToolTipCreator : public GuiThreadExecutor {
public:
    WindowToolTipCreator(const WindowPorts& ports, WindowHandle owner, Point at, const Rect& itemRect,
                         std::string text)
        : ports_(ports), owner_(owner), at_(at), itemRect_(itemRect), text_(std::move(text))
    {
    }
    void execute() override;

private:
    const WindowPorts ports_;
    WindowHandle owner_;
    Point at_;
    Rect itemRect_;
    std::string text_;
};
