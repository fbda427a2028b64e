#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "overlay/CurrentWindow.h"
#include "overlay/MenuWindowLayout.h"
#include "platform/GuiWorkQueue.h"

// The flat menu window that polled tables show instead of the system pop-up
// menu: one line per entry, the entry under the pointer highlighted, a left
// click on an entry chooses it. One is open in the process at most; it closes
// when an entry is chosen, on a press anywhere outside it, when the player
// turns to another window, when the next menu opens, or with its owner, the
// cover. It never takes the focus, the activation or the pointer capture.
class WindowMenu : public CurrentWindow<WindowMenu> {
public:
    // Told the chosen command id. It carries values only (the table's id, a
    // weak link to the table, the review list the menu was built from).
    using Listener = std::function<void(int commandId)>;

    // dpi: what the layout was measured for (its owner's), and what it is painted at.
    WindowMenu(const WindowPorts& ports, WindowHandle owner, Point at, MenuWindowLayout layout, Listener listener,
               int dpi = 0);

    // Adopts the created window: becomes current (closing the one before),
    // takes its size at the requested point kept on one monitor, shows itself
    // and has a press outside it close it. GUI thread.
    void open(WindowHandle window);
    // Points in the window's client coordinates, from the window's own
    // messages or from the mouse monitor (which holds the overlay lock). Each
    // acts only while this is the current menu, so a late message to a
    // closing window never reaches the next one.
    void onMouseMove(Point client);
    void onLeftUp(Point client);
    void close();
    void paint(Canvas& canvas) override;
    // Closes the open menu, if any, when the foreground window is no longer
    // the one it opened over (nor the menu or its cover). The main tick asks.
    static void closeIfPlayerLeft();

    const char* errorCategory() const override { return "WPC (Error)"; }
    // Where the window sits on the screen once open.
    Rect bounds() const { return bounds_; }
    const MenuWindowLayout& layout() const { return layout_; }

private:
    void onCurrentWindowEvent(const WindowEvent& event) override;
    void onDestroyed(WindowHandle window) override;

    const WindowHandle owner_;
    const Point at_;
    const MenuWindowLayout layout_;
    const Listener listener_;
    const int dpi_;
    Rect bounds_;
    WindowHandle foregroundAtOpen_ = 0;
};

// Opens a menu window on the GUI thread: entries in order ("-" for a
// separator, id 0), at a screen point, owned by the table's cover.
class WindowMenuCreator : public GuiThreadExecutor {
public:
    WindowMenuCreator(const WindowPorts& ports, WindowHandle owner, Point at, std::vector<PopupMenuEntry> entries,
                      WindowMenu::Listener listener)
        : ports_(ports), owner_(owner), at_(at), entries_(std::move(entries)), listener_(std::move(listener))
    {
    }
    void execute() override;

private:
    const WindowPorts ports_;
    WindowHandle owner_;
    Point at_;
    std::vector<PopupMenuEntry> entries_;
    WindowMenu::Listener listener_;
};
