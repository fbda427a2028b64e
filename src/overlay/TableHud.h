#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/Array.h"
#include "core/Geometry.h"
#include "core/TimedMutexLocker.h"
#include "items/TableItemServer.h"
#include "items/TableMenuHost.h"
#include "overlay/FollowTracker.h"
#include "overlay/FrameSignature.h"
#include "overlay/TableReader.h"
#include "overlay/TableResponse.h"
#include "platform/OverlayPlatform.h"
#include "platform/PixelView.h"
#include "platform/WindowObject.h"

// The state and behaviour of one table's HUD. The dispatcher holds it through
// WindowUpdaterServer; everything else that may outlive that (queued executors,
// the cover window's link, the hand retry) reaches it through HudRegistry by
// key, so a HUD that is gone is never touched. The HUD is its cover's window
// object. Its work lives in TableHud.cpp (life, items, commands),
// TableHudUpdate.cpp (the update step) and TableHudCover.cpp (the cover window).
class TableHud : public WindowObject, public TableMenuHost, public std::enable_shared_from_this<TableHud> {
public:
    TableHud(int id, WindowHandle tableWindow, std::string clientName, std::string layout, const Rect& rectangle,
             int menuValue);
    ~TableHud() override;
    TableHud(const TableHud&) = delete;
    TableHud& operator=(const TableHud&) = delete;

    // Registers the HUD, counts it as a user of the layered-window entry point
    // and queues its cover creator; the caller does not wait for the cover.
    void start();
    // The owner is going: shut the cover down and release everything.
    void destroy();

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
    void noteClientChange() { clientChanged_ = true; }
    void setMenuItemPos(int x, int y);
    void addTableItem(const ItemRef& item, int transparency);
    void removeTableItem(const ItemRef& item);
    void removeAllTableItems();
    // Hands the hand to the menu icon for its review list; before the icon
    // exists, retries on the GUI thread (HandRetry) while a cover can still come.
    void hand(const std::string& handId, const std::string& board, const std::string& tag,
              const std::string& players);

    // The cover creator's work, on the GUI thread; does nothing once a cover was tried.
    void createCover();
    // The HUD adopts the cover it asked for: links it, adds the menu icon as item 0.
    void coverCreated(WindowHandle cover);
    // The update step, run by the cover's timer and directly by drags and the owner's destruction.
    void update();
    void scalePoint(Point& p, bool toLayout);

    // Pointer input (TableHudPointer.cpp), from the cover's messages and from
    // pointer polling; p is in the table's client coordinates, window the one
    // that received the input (0 when the HUD itself ends a drag).
    void onMouseMove(WindowHandle window, Point p);
    void onLeftDown(WindowHandle window, Point p);
    void onLeftUp(WindowHandle window, Point p);
    void onRightDown(WindowHandle window, Point p);
    void onRightUp(WindowHandle window, Point p);
    // For the mouse monitor: whether a visible item lies under a point of the
    // table's client area (false when the HUD is busy: the pass is skipped);
    // and whether the cover's own messages already told the HUD of the pointer
    // at this screen point, so polling must not deliver it a second time.
    bool hasItemAt(Point p);
    bool coverHeardPointerAt(Point screen) const;

    // The cover's events: its timer runs the update step.
    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override;
    const char* errorCategory() const override { return "WUSC (Error)"; }

    // The menu icon's table: open until the owner deletes the HUD; the menu
    // window is owned by the cover, so it goes with it.
    bool isTableOpen() const override { return !gone_.load(); }
    bool openMenuWindow(Point at, std::vector<PopupMenuEntry> entries,
                        std::function<void(int commandId)> listener) override;

    int getId() const { return id_; }
    uint32_t key() const { return key_; }
    uint32_t identity() const;
    WindowHandle getTableWindow() const { return tableWindow_; }
    WindowHandle getCoverWindow() const { return coverWindow_.load(); }
    std::string getLayout() const;
    Size getCoverSize() const;
    bool isIconic() const { return iconic_.load(); }
    // The DPI the cover's text is drawn for: its table's; 0 until the first step saw the table.
    int getDpi() const { return dpi_.load(); }
    bool needsRedraw() const { return needsRedraw_.load(); }
    bool isFollowing() const { return follow_.following(); }
    bool isGone() const { return gone_.load(); }
    // False once the cover failed to appear or was shut down, or the HUD is gone:
    // waiting for a cover then is pointless.
    bool canStillGetCover() const;
    // A copy of the item list, in drawing order (item 0 painted last).
    Array<ItemRef> itemsSnapshot() const;

private:
    static constexpr const char* kLogCategory = "WindowUpdaterServer";

    enum class CoverState { Waiting, Creating, Running, Failed, ShutDown };

    void setItemVisible(const ItemRef& item, bool visible);
    void removeTableItemLocked(const ItemRef& item);
    void runUpdate(int& stage);
    // True when the table moved or changed size.
    bool followTable(int& stage, Point margin, const TableState& table);
    bool tableGone(const TableState& table);
    // Hides the cover while its table is minimised and shows it again after.
    void followMinimised(WindowHandle cover, bool tableIconic);
    // Takes the table's DPI when the step read one that differs; true when it changed.
    bool followDpi(const TableState& table);
    // The next step within a frame: something changed that the user should see now.
    void requestFrame();
    void placeMenuIcon(int& stage);
    // Takes the first changed flag among the items; skips the scan when no
    // item anywhere marked itself changed since a scan found them all clean.
    bool anItemChanged();
    // client: the table's client size, from the step's look at the table.
    void repaint(int& stage, Point margin, Size client);
    // Every visible item, last first, under the HUD lock; false when the lock could not be had.
    bool drawItems(int& stage, Canvas& canvas, const PixelView& pixels, Point margin, Size client,
                   uint32_t changesAtStart);
    // True when the window shows what was painted (also when nothing changed).
    bool present(int& stage, CoverPaint& paint, Size size);
    // One item's part of a repaint, under the HUD lock; toCover maps its layout position.
    void drawItem(int& stage, Canvas& canvas, const PixelView& pixels, const ItemRef& item,
                  const std::function<Point(Point)>& toCover);
    void logItemFailure(const ItemRef& item, const char* what, int stage);
    // The cover window, shown and placed; 0 (logged) when it cannot be made.
    WindowHandle openCoverWindow(Point margin);
    // coverCreated, or the cover taken down again when that fails.
    bool adoptCover(WindowHandle cover);
    // coverCreated's part under the HUD lock: link, menu icon, scaling base.
    void adoptCoverLocked(WindowHandle cover);
    void shutDownCover(int& stage);
    // Unlinks the cover, stops its timer and destroys (or, off the GUI thread, closes) it.
    void closeCover(WindowHandle cover);
    void logNoCover(const char* what, int itemId);

    // Pointer input (TableHudPointer.cpp).
    void routePointerEvent(WindowHandle window, const WindowEvent& event);
    // The update step's tooltip stage: opens the pending tooltip when the pointer still rests where it was.
    void openPendingTooltip(int& stage);
    void moveDraggedItem(Point p);
    // The drop correction of a dragged item; true when the item was moved. Under the HUD lock.
    bool correctDrop(const ItemRef& item);
    // Keeps the drag and the pending tooltip on their own items when the item at index goes. Under the HUD lock.
    void forgetPointerStateOf(int removedIndex);
    Size tableClientSize();

    const int id_;
    const uint32_t key_;
    const WindowHandle tableWindow_;
    const std::string clientName_;
    const Rect creationRectangle_;
    const int menuValue_;

    // The HUD lock: items, layout, the drag and hover state. Its place among the locks: LOCKS.md.
    mutable HudMutex mutex_;
    Array<ItemRef> items_;
    std::string layout_;
    int pressedIndex_ = -1;
    std::atomic<bool> dragging_{false}; // read without the lock by pointer moves
    std::atomic<bool> dragCaptured_{false}; // the drag holds the pointer capture
    Point dragOffset_;
    int hoverIndex_ = -1;
    uint32_t tooltipDue_ = 0;
    Point hoverPoint_;
    std::string hoverText_;
    Size reference_;
    // Items whose drawing failed at their last repaint, so each failure is logged once.
    std::set<const TableItemServer*> failingItems_;
    std::atomic<bool> mouseMonitored_{false}; // read by destroy without the lock
    // The screen point of the last pointer message the cover received, packed
    // as (x << 32 | y); a value no point packs to until the first.
    std::atomic<uint64_t> heardPointer_{~uint64_t{0}};

    // Read by several threads without the HUD lock, hence atomic.
    std::atomic<WindowHandle> coverWindow_{0};
    std::atomic<bool> needsRedraw_{false};
    // The last repaint got no surface (update step only).
    bool surfaceRefused_ = false;
    // A client line changed the table since the last repaint: the client's next refresh draws.
    std::atomic<bool> clientChanged_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> iconic_{false};
    std::atomic<bool> gone_{false};
    std::atomic<CoverState> coverState_{CoverState::Waiting};
    std::atomic<bool> noCoverLogged_{false};
    // Whether start() was counted as a user of the layered-window entry point:
    // only a counted user may release it.
    std::atomic<bool> layeredAcquired_{false};

    // One update step at a time: the GUI thread's tick skips a step while
    // another thread runs one, rather than blocking on it.
    std::mutex stepMutex_;
    Size coverSize_; // written only inside a step
    mutable std::mutex sizeMutex_;
    // Inside a step only: what the cover shows, what the last repaint drew,
    // whether the table is being dragged, and the last look at the table.
    FrameSignature shownFrame_;
    FrameSignature paintedFrame_;
    FollowTracker follow_;
    TableReader tableReader_;
    TableResponse tableResponse_;
    bool itemsClean_ = false;   // the last scan found no flag set, when the change count was itemsCleanAt_
    uint32_t itemsCleanAt_ = 0;
    // The process that owned the table when the cover was made: a handle that
    // another process's window took over means the table closed.
    std::atomic<uint32_t> tableProcessId_{0};
    // Written by the step, read by pointer handlers that size popups for the table.
    std::atomic<int> dpi_{0};
};
