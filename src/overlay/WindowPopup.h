#pragma once

#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "items/TableItemServer.h"
#include "overlay/CurrentWindow.h"
#include "platform/GuiWorkQueue.h"

// The one popup window of the process: shows a whole item (usually a group of
// statistics) opened by a click on a table item. A left click on it or
// anywhere else closes it, the right button drags it, and resting on a
// statistic inside for a second opens that statistic's tooltip. Opening
// another popup closes it.
class WindowPopup : public CurrentWindow<WindowPopup> {
public:
    // dpi: its table's, which the item is sized and drawn for (0: the system's).
    // table: the cover's table, whose thread a drag's pointer capture would wait for.
    // ports.gui: where the statistic's tooltip is queued.
    WindowPopup(const WindowPorts& ports, WindowHandle owner, Point at, ItemRef item, int dpi = 0, WindowHandle table = 0);

    // Adopts the created window: becomes current, takes the item's size, stays
    // on the monitor, shows itself and starts its 100 ms timer. GUI thread.
    void open(WindowHandle window);
    // Destroys the window (posted from other threads) and lets go of the item.
    void close();
    // The pointer at a point of the popup's client area: drags the window, or
    // notes the tooltip of the statistic under it. From another thread, with
    // the overlay lock held.
    void onMouseMove(Point client);
    void onTimer();
    // The right button drags the window; the pointer is captured for it only
    // while the table answers (see PointerSession::onRightDown), and a drag without
    // the capture ends at the first move that finds the button up.
    void beginDrag(Point client);
    void endDrag();
    void paint(Canvas& canvas) override;

    const char* errorCategory() const override { return "WPC (Error)"; }

private:
    void onCurrentWindowEvent(const WindowEvent& event) override;
    void onDestroyed(WindowHandle window) override;

    const WindowHandle owner_;
    const Point at_;
    ItemRef item_;
    const int dpi_;
    const WindowHandle table_;
    // The pending tooltip of the statistic under the pointer: 0 time when none.
    std::string tipText_;
    uint32_t tipTime_ = 0;
    Point tipPoint_;
    Rect tipRect_;
    bool dragging_ = false;
    bool dragCaptured_ = false;
    Point grab_;
};

// Opens a popup window for an item on the GUI thread at a screen position,
// drawn for its table's DPI.
class WindowPopupCreator : public GuiThreadExecutor {
public:
    WindowPopupCreator(const WindowPorts& ports, WindowHandle owner, Point at, ItemRef item, int dpi = 0,
                       WindowHandle table = 0)
        : ports_(ports), owner_(owner), at_(at), item_(std::move(item)), dpi_(dpi), table_(table)
    {
    }
    void execute() override;

private:
    const WindowPorts ports_;
    WindowHandle owner_;
    Point at_;
    ItemRef item_;
    int dpi_;
    WindowHandle table_;
};
