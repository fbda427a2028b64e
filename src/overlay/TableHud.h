#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Geometry.h"
#include "items/TableItemServer.h"
#include "items/TableMenuHost.h"
#include "overlay/CoverStep.h"
#include "overlay/CoverWindow.h"
#include "overlay/HudIdentity.h"
#include "overlay/HudItems.h"
#include "overlay/HudPorts.h"
#include "overlay/PointerSession.h"
#include "platform/WindowObject.h"

// One table's HUD, the coordinator of its four parts, each the one owner of its state:
//   HudItems        the items, layout and reference size, behind the HUD lock;
//   PointerSession  press, drag and hover, behind its own leaf lock;
//   CoverStep       the update step's state, behind the step lock;
//   CoverWindow     the cover window's life, atomics only.
// It keeps the HUD's identity and its few flags (HudFlags), carries the
// dispatcher's commands to the parts, and is its cover's window object.
//
// Threads: the command thread (the commands, start and destroy), the GUI thread
// (the cover's events, the covers' clock, queued work) and the mouse monitor's
// thread (pointer input of polled covers). The dispatcher holds it through
// WindowUpdaterServer; everything that may outlive that (queued work, the
// cover's link, the hand retry) finds it through HudRegistry by key, so a HUD
// that is gone is never touched.
class TableHud : public WindowObject, public TableMenuHost, public std::enable_shared_from_this<TableHud> {
public:
    // ports: what the HUD and its parts reach outside the overlay, handed down by the program.
    TableHud(const HudPorts& ports, int id, WindowHandle tableWindow, std::string clientName, std::string layout,
             const Rect& rectangle, int menuValue);
    ~TableHud() override;
    TableHud(const TableHud&) = delete;
    TableHud& operator=(const TableHud&) = delete;

    // Registers the HUD, counts it as a user of the layered-window entry point
    // and queues its cover creator; the caller does not wait for the cover.
    void start();
    // The owner is going: shut the cover down and release everything.
    void destroy();

    // The dispatcher's commands (TableHudCommands.cpp).
    void hideTableItem(const ItemRef& item) { setItemVisible(item, false); }
    void showTableItem(const ItemRef& item) { setItemVisible(item, true); }
    void setLayout(const std::string& layout);
    void stop();
    // Repaint at the next step (the HUD's own changes: drags, drops).
    void refresh();
    // The client's "refresh": a step within a frame, which repaints when the
    // client changed this table (noteClientChange) or one of its items (their
    // own changed flags) since the last repaint, and draws nothing otherwise.
    void refreshForClient();
    // A client line addressed this table, or changed a process setting.
    void noteClientChange() { flags_.clientChanged = true; }
    void setMenuItemPos(int x, int y);
    void addTableItem(const ItemRef& item, int transparency);
    void removeTableItem(const ItemRef& item);
    void removeAllTableItems();
    // Hands the hand to the menu icon for its review list; before the icon
    // exists, retries on the GUI thread (HandRetry) while a cover can still come.
    void hand(const std::string& handId, const std::string& board, const std::string& tag,
              const std::string& players);
    void scalePoint(Point& p, bool toLayout);

    // The cover creator's work, on the GUI thread; does nothing once a cover was tried.
    void createCover();
    // The update step, run by the covers' clock and by the owner's destruction.
    void update() { step_.run(); }

    // Pointer input, from the cover's messages and the mouse monitor.
    PointerSession& pointer() { return pointer_; }
    void onMouseMove(WindowHandle window, Point p) { pointer_.onMouseMove(window, p); }
    void onLeftDown(WindowHandle window, Point p) { pointer_.onLeftDown(window, p); }
    void onLeftUp(WindowHandle window, Point p) { pointer_.onLeftUp(window, p); }
    void onRightDown(WindowHandle window, Point p) { pointer_.onRightDown(window, p); }
    void onRightUp(WindowHandle window, Point p) { pointer_.onRightUp(window, p); }
    // For the mouse monitor: whether a visible item lies under a point of the
    // table's client area (false when the HUD is busy: the pass is skipped);
    // and whether the cover's own messages already told the HUD of the pointer
    // at this screen point, so polling must not deliver it a second time.
    bool hasItemAt(Point p);
    bool coverHeardPointerAt(Point screen) const { return pointer_.heardPointerAt(screen); }

    // The cover's events: its timers, the display's changes, pointer input.
    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override;
    const char* errorCategory() const override { return "WUSC (Error)"; }

    // The menu icon's table: open until the owner deletes the HUD; the menu
    // window is owned by the cover, so it goes with it.
    bool isTableOpen() const override { return !flags_.gone.load(); }
    bool openMenuWindow(Point at, std::vector<PopupMenuEntry> entries,
                        std::function<void(int commandId)> listener) override;

    int getId() const { return identity_.id; }
    uint32_t key() const { return identity_.key; }
    uint32_t identity() const { return identity_.logId; }
    WindowHandle getTableWindow() const { return identity_.tableWindow; }
    WindowHandle getCoverWindow() const { return cover_.handle(); }
    std::string getLayout() const { return items_.layout(); }
    Size getCoverSize() const { return step_.coverSize(); }
    // How many repaints compared the items with what the cover shows (drawn or not).
    uint64_t repaintChecks() const { return step_.repaintChecks(); }
    bool isIconic() const { return step_.isIconic(); }
    // The DPI the cover's text is drawn for: its table's; 0 until the first step saw the table.
    int getDpi() const { return step_.dpi().load(); }
    bool needsRedraw() const { return flags_.needsRedraw.load(); }
    bool isFollowing() const { return step_.isFollowing(); }
    bool isGone() const { return flags_.gone.load(); }
    bool canStillGetCover() const { return cover_.canStillGetCover(); }
    // A copy of the item list, in drawing order (item 0 painted last).
    Array<ItemRef> itemsSnapshot() const { return items_.snapshot(); }

private:
    void setItemVisible(const ItemRef& item, bool visible);
    // Something changed that the user should see now: a step within a frame.
    void requestFrame();
    void redrawSoon();
    // The cover creator's adoption, under no lock: the menu icon as item 0, then the link.
    void adoptCover(WindowHandle cover);

    const HudIdentity identity_;
    const HudPorts ports_;
    HudFlags flags_;
    // The parts, each told of the ones it uses; the order is their construction's.
    HudItems items_;
    CoverWindow cover_;
    CoverStep step_;
    PointerSession pointer_;
};
