// The item list of one table's HUD and every look at it, each under the HUD lock.
#include "overlay/HudItems.h"

#include <utility>

#include "core/ClientMessages.h"
#include "core/Format.h"
#include "items/TableItemServerGroup.h"
#include "overlay/CoverPixels.h"
#include "overlay/PointerGeometry.h"

namespace {

// Both the reported type name and the cast must agree before the candidate is asked for its
// children.
bool groupHoldsChild(const ItemRef& candidate, const ItemRef& item)
{
    if (candidate->getTypeName() != "TableItemGroup")
        return false;
    auto group = candidate.dynamicCast<TableItemServerGroup>();
    return group && group->hasChild(item);
}

} // namespace

// With a time-out the access may come back empty, so the callers test it before they touch the
// state.
Guarded<HudItems::State, HudMutex>::Access HudItems::locked(int timeoutMs)
{
    return timeoutMs == kBlocking ? state_.lock() : state_.lockFor(timeoutMs);
}

Guarded<HudItems::State, HudMutex>::ConstAccess HudItems::locked(int timeoutMs) const
{
    return timeoutMs == kBlocking ? state_.lock() : state_.lockFor(timeoutMs);
}

// Gives the first match, or -1. addIf does not look for duplicates, so an item added twice has two
// entries and remove takes out the first of them.
int HudItems::indexOf(const State& state, const ItemRef& item)
{
    for (int i = 0; i < state.items.count(); ++i)
        if (state.items.at(i) == item)
            return i;
    return -1;
}

bool HudItems::addIf(const ItemRef& item, const std::function<bool()>& stillWanted, int timeoutMs)
{
    auto state = locked(timeoutMs);
    // stillWanted is asked only once the lock is held, so whatever changes under this lock cannot
    // change between the answer and the append.
    if (!state || !stillWanted())
        return false;
    state->items.add(item);
    return true;
}

std::optional<bool> HudItems::remove(const ItemRef& item, int timeoutMs)
{
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    const int index = indexOf(*state, item);
    if (index < 0)
        return false;
    // The failing set holds raw pointers, so an entry must leave with its item. A stale one would
    // keep paint reporting a failure, and a new item at the same address would have its first
    // failure go unlogged.
    state->failing.erase(item.raw());
    state->items.removeAt(index);
    return true;
}

std::optional<Array<ItemRef>> HudItems::removeAllButIcon(int timeoutMs)
{
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    Array<ItemRef> removed;
    const int first = state->iconAdopted ? 1 : 0;
    // Walking from the end means a removal shifts no entry still to be visited. The result is
    // therefore in reverse: from icon, A, B the caller gets B, A.
    for (int i = state->items.count() - 1; i >= first; --i) {
        removed.add(state->items.at(i));
        state->failing.erase(state->items.at(i).raw());
        state->items.removeAt(i);
    }
    return removed;
}

bool HudItems::clear(int timeoutMs, const std::function<void()>& alsoUnderLock)
{
    auto state = locked(timeoutMs);
    if (!state)
        return false;
    state->items = Array<ItemRef>();
    // Must be reset together with the list, because the menu icon's methods read item 0 without a
    // further check while this is true. The layout name and the reference size stay.
    state->iconAdopted = false;
    state->heldHands.clear();
    state->failing.clear();
    if (alsoUnderLock)
        alsoUnderLock();
    return true;
}

void HudItems::adoptMenuIcon(const ItemRef& icon, Size reference,
                             const std::function<void(const HeldHand&)>& giveHand)
{
    auto state = state_.lock();
    // The list is rebuilt with the icon in front, since the other methods find it at index 0: A, B
    // becomes icon, A, B.
    Array<ItemRef> items;
    items.add(icon);
    for (const ItemRef& item : state->items)
        items.add(item);
    state->items = items;
    state->iconAdopted = true;
    state->reference = reference;
    // The exchange empties the kept place, so it is applied once only.
    if (state->iconPlaceAsked)
        placeIcon(icon, *std::exchange(state->iconPlaceAsked, std::nullopt));
    if (giveHand)
        for (const HeldHand& hand : state->heldHands)
            giveHand(hand);
    // Dropped even when no giveHand was passed; from now on menuIconOrHold returns the icon
    // instead of keeping hands.
    state->heldHands.clear();
}

void HudItems::placeIcon(const ItemRef& icon, Point at)
{
    // One zero coordinate is enough to keep the old position: (0, 40) moves nothing, yet the icon
    // is still shown.
    if (at.x != 0 && at.y != 0)
        icon->setPosition(at.x, at.y);
    icon->setVisible(true);
}

std::optional<bool> HudItems::placeMenuIconAt(Point at, int timeoutMs)
{
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    // The icon is made with the cover, on the GUI thread, often after the
    // client's next lines: the place waits for it under the same lock.
    if (!state->iconAdopted) {
        // A later request replaces an earlier one, so the icon gets the newest place.
        state->iconPlaceAsked = at;
        return false;
    }
    placeIcon(state->items.at(0), at);
    return true;
}

bool HudItems::setVisible(const ItemRef& item, bool visible, int timeoutMs)
{
    auto state = locked(timeoutMs);
    if (!state)
        return false;
    // Entries of the list itself are searched first, so a group is touched only when the item has
    // no entry of its own.
    for (const ItemRef& entry : state->items) {
        if (entry == item) {
            entry->setVisible(visible);
            return true;
        }
    }
    // An item inside a group is shown and hidden with its whole group.
    for (const ItemRef& entry : state->items) {
        if (entry && groupHoldsChild(entry, item)) {
            entry->setVisible(visible);
            return true;
        }
    }
    // An item found nowhere also gives true, because false is kept for the busy lock.
    return true;
}

bool HudItems::setLayout(const std::string& layout, int timeoutMs)
{
    auto state = locked(timeoutMs);
    if (state)
        state->layout = layout;
    return bool(state);
}

// The temporary access lives until the return value is copied, so the string is read entirely
// under the lock.
std::string HudItems::layout() const { return state_.lock()->layout; }

Size HudItems::reference() const { return state_.lock()->reference; }

std::optional<ItemRef> HudItems::menuIcon(int timeoutMs) const
{
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    return state->iconAdopted ? state->items.at(0) : ItemRef();
}

std::optional<ItemRef> HudItems::menuIconOrHold(const HeldHand& hand, const std::function<bool()>& holdWanted,
                                                bool& held, int timeoutMs)
{
    // Set before the lock is tried, so a time-out also leaves it false.
    held = false;
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    if (state->iconAdopted)
        return state->items.at(0);
    if (holdWanted()) {
        // The oldest hand makes room: after six hands, the second to the sixth are kept.
        if (state->heldHands.size() == kHeldHands)
            state->heldHands.erase(state->heldHands.begin());
        state->heldHands.push_back(hand);
        held = true;
    }
    return ItemRef();
}

Array<ItemRef> HudItems::snapshot() const { return state_.lock()->items.clone(); }

bool HudItems::placeMenuIcon(int centreWidth, int timeoutMs)
{
    // The count includes the icon, so at least two other items must be on the list.
    auto state = locked(timeoutMs);
    if (!state || !state->iconAdopted || state->items.count() < 3)
        return false;
    ItemRef icon = state->items.at(0);
    // (0, 0) counts as not placed yet. With a centre width of 800 and an icon 40 wide, x becomes
    // 400 - 20 = 380; y is 1, so the next call finds it placed and leaves it there.
    if (icon->getPosition() == Point{0, 0})
        icon->setPosition(centreWidth / 2 - icon->getSize().width / 2, 1);
    if (icon->isVisible())
        return false;
    icon->setVisible(true);
    return true;
}

std::optional<HudItems::Hit> HudItems::hitTest(Point p, Size client, int timeoutMs) const
{
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    const ItemHit hit = hitTestItems(state->items, p, client, state->reference);
    // An empty Hit means that nothing lies under the point, while nullopt means that the list
    // could not be looked at.
    if (hit.index < 0)
        return Hit{};
    return Hit{state->items.at(hit.index), hit.index, hit.relative};
}

std::optional<std::pair<HudItems::Hit, std::string>> HudItems::tooltipAt(Point p, Size client, int timeoutMs) const
{
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    const ItemHit hit = hitTestItems(state->items, p, client, state->reference);
    if (hit.index < 0)
        return std::pair{Hit{}, std::string()};
    const ItemRef& item = state->items.at(hit.index);
    // The text is fetched under the same lock as the hit test, at the point relative to the item,
    // so both describe the same moment.
    return std::pair{Hit{item, hit.index, hit.relative}, item->getToolTip(hit.relative.x, hit.relative.y, nullptr)};
}

std::optional<HudItems::Dragged> HudItems::dragTo(const ItemRef& item, Point p, Point grabOffset, Size client,
                                                  ClientOutbox& outbox, int timeoutMs)
{
    // The dispatcher may remove the item meanwhile: it is only moved while it is still on the list.
    auto state = locked(timeoutMs);
    if (!state)
        return std::nullopt;
    const int index = indexOf(*state, item);
    if (index < 0)
        return std::nullopt;
    const Point layout = dragLayoutPosition(p, grabOffset, client, state->reference);
    item->moveAndReport(layout.x, layout.y, outbox);
    // Before the adoption index 0 is an ordinary item, so the index alone does not make it the
    // menu icon.
    return Dragged{layout, index == 0 && state->iconAdopted};
}

bool HudItems::correctDrop(const ItemRef& item, Size client, Size cover, Point margin, ClientOutbox& outbox,
                           int timeoutMs)
{
    auto state = locked(timeoutMs);
    if (!state || indexOf(*state, item) < 0)
        return false;
    const Rect rect = itemClientRect(*item, client, state->reference);
    const Point corrected = dropCorrection(rect, cover, margin);
    // An item already within bounds is neither moved nor reported to the client.
    if (corrected == Point{rect.x, rect.y})
        return false;
    // The correction was worked out in client coordinates, but an item's position is kept in
    // layout coordinates.
    const Point layout = scaleLayoutPoint(corrected, client, state->reference, true);
    item->moveAndReport(layout.x, layout.y, outbox);
    return true;
}

std::optional<Rect> HudItems::clientRectOf(const ItemRef& item, Size client, int timeoutMs) const
{
    auto state = locked(timeoutMs);
    if (!state || !item || indexOf(*state, item) < 0)
        return std::nullopt;
    return itemClientRect(*item, client, state->reference);
}
