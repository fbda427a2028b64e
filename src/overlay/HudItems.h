#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Geometry.h"
#include "core/Guarded.h"
#include "items/TableItemServer.h"
#include "overlay/CoverPicture.h"
#include "platform/PixelView.h"

class Canvas;
class ClientOutbox;
class CoverPaint;

// The items of one table's HUD: the list in drawing order (item 0, the menu
// icon, painted last), the layout name, the reference size that layout
// positions are scaled from, and the items whose drawing failed.
//
// Threads: the command thread (add, remove, show and hide, the layout), the
// GUI thread (the update step draws them, the cover's pointer messages hit-test
// and drag them) and the mouse monitor's thread (hit tests and drags of
// polled covers). Lock: the HUD lock (LOCKS.md), taken inside each call with
// the time-out the caller names and held for that call only; the item lock
// is taken under it.
class HudItems {
public:
    // A timed-out lock: the caller gives up the work (and logs it where that matters).
    static constexpr int kBlocking = -1;

    struct Hit {
        ItemRef item;   // null: no visible item under the point
        int index = -1;
        Point relative; // the point relative to the item's top-left corner
    };
    struct Dragged {
        Point layout;   // where the item went, in layout coordinates
        bool isMenuIcon = false;
    };
    // Maps an item's layout position to the painting surface.
    using ToSurface = std::function<Point(Point layout, Size reference)>;
    // Told of an item that failed to draw, once while it keeps failing.
    using FailureLog = std::function<void(const ItemRef& item, const char* what)>;

    explicit HudItems(std::string layout) : state_(std::move(layout)) {}

    // Appends the item when stillWanted holds under the lock; false when it did not or the lock was busy.
    bool addIf(const ItemRef& item, const std::function<bool()>& stillWanted, int timeoutMs);
    // nullopt: the lock was busy; false: the item is not on this HUD.
    std::optional<bool> remove(const ItemRef& item, int timeoutMs);
    // Every item but the menu icon, taken out; nullopt when the lock was busy.
    std::optional<Array<ItemRef>> removeAllButIcon(int timeoutMs);
    // Empties the list and runs alsoUnderLock while it is held; false when the lock was busy.
    bool clear(int timeoutMs, const std::function<void()>& alsoUnderLock = {});
    // A "hand" for a menu icon still to come.
    struct HeldHand {
        std::string id, board, tag, players;
    };
    // The icon's review list keeps this many; a longer wait keeps the newest.
    static constexpr size_t kHeldHands = 5;
    // The cover is adopted: the menu icon goes first (before any item the
    // client added while the cover was refused), the reference size is set, a
    // place the client gave the icon before it existed is taken, and the hands
    // held for it are given to it (giveHand, under the lock, oldest first, so
    // that a hand coming meanwhile follows them).
    void adoptMenuIcon(const ItemRef& icon, Size reference,
                       const std::function<void(const HeldHand&)>& giveHand = {});
    // Shows or hides the item, or the group that holds it; false when the lock was busy.
    bool setVisible(const ItemRef& item, bool visible, int timeoutMs);
    bool setLayout(const std::string& layout, int timeoutMs);
    std::string layout() const;
    Size reference() const;
    // nullopt: the lock was busy; a null ItemRef: no menu icon yet.
    std::optional<ItemRef> menuIcon(int timeoutMs) const;
    // The same, but without an icon the hand is kept for it when holdWanted
    // holds under the lock (held is then true): the check and the keeping are
    // one step with the adoption's taking, so no hand falls between them.
    std::optional<ItemRef> menuIconOrHold(const HeldHand& hand, const std::function<bool()>& holdWanted, bool& held,
                                          int timeoutMs);
    // A copy of the list, in drawing order.
    Array<ItemRef> snapshot() const;

    // The client's "setMenuItemPos": the icon goes to `at` (unless a coordinate
    // is 0) and is shown. Before the cover made the icon the place is kept for
    // it. nullopt: the lock was busy; false: kept for an icon still to come.
    std::optional<bool> placeMenuIconAt(Point at, int timeoutMs);
    // The menu icon's first place, when items beyond it exist: centred on
    // centreWidth at the top, and shown. True when it was made visible.
    bool placeMenuIcon(int centreWidth, int timeoutMs);

    // Pointer input, p in the table's client coordinates.
    std::optional<Hit> hitTest(Point p, Size client, int timeoutMs) const;
    // The item under p with its tooltip text there (empty: none).
    std::optional<std::pair<Hit, std::string>> tooltipAt(Point p, Size client, int timeoutMs) const;
    // Moves a dragged item still on this HUD to the pointer minus its grab offset, reporting to the client.
    std::optional<Dragged> dragTo(const ItemRef& item, Point p, Point grabOffset, Size client, ClientOutbox& outbox,
                                  int timeoutMs);
    // Pulls a dropped item back onto the cover when it left it, reporting to the client; true when it moved.
    bool correctDrop(const ItemRef& item, Size client, Size cover, Point margin, ClientOutbox& outbox, int timeoutMs);
    // The item's rectangle in client coordinates, while it is still on this HUD.
    std::optional<Rect> clientRectOf(const ItemRef& item, Size client, int timeoutMs) const;

    // What a repaint draws: every visible item in drawing order (the last
    // first), calculated, with its key and its rectangle on the surface.
    struct Collected {
        std::vector<ItemRef> items;
        std::vector<DrawnItem> drawn;
    };
    // The update step's look before a repaint: takes every changed flag and
    // collects the items. nullopt when the lock was busy.
    std::optional<Collected> collect(const ToSurface& toSurface, const FailureLog& logFailure, int& stage);
    // Draws what the plan asks for on the paint (paintPlan), as cover painter.
    // nullopt when the lock was busy; else whether an item was left out. An
    // item that failed keeps a spoilt key, so that the next repaint draws it again.
    std::optional<bool> paint(CoverPaint& paint, uint32_t painter, Size size, Collected& collected,
                              const RepaintPlan& plan, const FailureLog& logFailure, int& stage);

private:
    struct State {
        explicit State(std::string name) : layout(std::move(name)) {}
        Array<ItemRef> items;
        // Item 0 is the menu icon once the cover adopted it; before, the list
        // holds only what the client added while the cover was refused.
        bool iconAdopted = false;
        std::vector<HeldHand> heldHands;
        std::string layout;
        Size reference;
        std::set<const TableItemServer*> failing;
        // The client placed the menu icon before it existed.
        std::optional<Point> iconPlaceAsked;
    };

    static void placeIcon(const ItemRef& icon, Point at);

    static int indexOf(const State& state, const ItemRef& item);
    // One item, the canvas clipped to its rectangle; false when it threw.
    static bool drawOne(State& state, CoverPaint& paint, const ItemRef& item, const Rect& at,
                        const FailureLog& logFailure, int& stage);
    static void noteFailure(State& state, const ItemRef& item, const char* what, const FailureLog& logFailure);
    Guarded<State, HudMutex>::Access locked(int timeoutMs);
    Guarded<State, HudMutex>::ConstAccess locked(int timeoutMs) const;

    Guarded<State, HudMutex> state_;
};
