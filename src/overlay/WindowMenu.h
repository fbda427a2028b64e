#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/GuiThreadExecutor.h"
#include "overlay/MenuWindowLayout.h"
#include "overlay/WindowObject.h"

// The flat menu window that polled tables show instead of the system pop-up
// menu: one line per entry, the entry under the pointer highlighted, a left
// click on an entry chooses it. At most one is open in the process (the
// current menu, under the overlay lock); it closes when an entry is chosen,
// when it loses the keyboard focus, when the next menu opens, or with its
// owner, the cover.
class WindowMenu : public WindowObject, public std::enable_shared_from_this<WindowMenu> {
public:
    // Told the chosen command id. It carries values only (the table's id and
    // key, the review list the menu was built from), never the HUD or the icon.
    using Listener = std::function<void(int commandId)>;

    WindowMenu(WindowHandle owner, Point at, MenuWindowLayout layout, Listener listener);

    // On the GUI thread, once the window exists: becomes the current menu
    // (closing the one before), takes its size at the requested point kept on
    // one monitor, shows itself and takes the focus. False (and the window
    // destroyed) when the overlay lock cannot be had.
    bool open(WindowHandle window);

    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override;
    const char* errorCategory() const override { return "WPC (Error)"; }

    // Points in the window's client coordinates, from the window's own
    // messages or the mouse monitor. Each acts only while this is the current
    // menu, so a late message to a closing window never reaches the next one.
    void onMouseMove(Point client);
    void onLeftUp(Point client);
    void close();

    WindowHandle window() const { return window_; }
    // Where the window sits on the screen once open.
    Rect bounds() const { return bounds_; }
    const MenuWindowLayout& layout() const { return layout_; }

private:
    bool isCurrentLocked() const;
    void paint(WindowHandle window);

    const WindowHandle owner_;
    const Point at_;
    const MenuWindowLayout layout_;
    const Listener listener_;
    WindowHandle window_ = 0;
    Rect bounds_;
    bool closed_ = false; // under the overlay lock
};

// The open menu window, or null. The caller holds the overlay lock (the mouse
// monitor serves the menu under it).
std::shared_ptr<WindowMenu> currentMenuLocked();

// Opens a menu window on the GUI thread: entries in order ("-" for a
// separator, id 0), at a screen point, owned by the table's cover.
class WindowMenuCreator : public GuiThreadExecutor {
public:
    WindowMenuCreator(WindowHandle owner, Point at, std::vector<PopupMenuEntry> entries, WindowMenu::Listener listener)
        : owner_(owner), at_(at), entries_(std::move(entries)), listener_(std::move(listener))
    {
    }
    void execute() override;

private:
    WindowHandle owner_;
    Point at_;
    std::vector<PopupMenuEntry> entries_;
    WindowMenu::Listener listener_;
};
