// The fake's stacking order, activation and window-position calls.
#include <algorithm>

#include "core/Format.h"
#include "platform/native/FakeOverlayPlatform.h"

namespace {

// "pos" with what the call changes; a flag that every call should carry and
// this one lacks is spelled out ("activates", "ownerz").
std::string describe(const WindowPosition& position)
{
    // A move to 10,20 with NoSize, NoZOrder, NoActivate and NoOwnerZOrder set reads "pos at 10,20
    // keepz".
    const uint32_t flags = position.flags;
    std::string text = "pos";
    if (!(flags & WindowPosFlag::NoMove))
        text += formatText(" at %d,%d", position.bounds.x, position.bounds.y);
    if (!(flags & WindowPosFlag::NoSize))
        text += formatText(" size %dx%d", position.bounds.width, position.bounds.height);
    if (flags & WindowPosFlag::NoZOrder)
        text += " keepz";
    else if (position.insertAfter == 0)
        text += " top";
    else
        text += formatText(" after %u", static_cast<unsigned>(position.insertAfter));
    if (flags & WindowPosFlag::ShowWindow)
        text += " show";
    if (flags & WindowPosFlag::HideWindow)
        text += " hide";
    if (!(flags & WindowPosFlag::NoActivate))
        text += " activates";
    if (!(flags & WindowPosFlag::NoOwnerZOrder))
        text += " ownerz";
    if (flags & WindowPosFlag::AsyncWindowPos)
        text += " async";
    return text;
}

} // namespace

// Puts the window right under below, or on top when below is 0 or not in the stack: with 5, 6, 7
// from the top, restack(7, 5) gives 5, 7, 6. The erase comes first because it would invalidate the
// position found. Callers hold mutex_.
void FakeOverlayPlatform::restack(WindowHandle window, WindowHandle below)
{
    stack_.erase(std::remove(stack_.begin(), stack_.end(), window), stack_.end());
    auto at = below == 0 ? stack_.end() : std::find(stack_.begin(), stack_.end(), below);
    stack_.insert(at == stack_.end() ? stack_.begin() : at + 1, window);
}

// Follows the chain of owners, so indirect ownership counts: if 9 belongs to 8 and 8 to 3,
// ownedBy(9, 3) is true. A window does not own itself.
bool FakeOverlayPlatform::ownedBy(WindowHandle window, WindowHandle owner) const
{
    for (auto it = windows_.find(window); it != windows_.end() && it->second.owner != 0;
         it = windows_.find(it->second.owner)) {
        if (it->second.owner == owner)
            return true;
    }
    return false;
}

// The call is stored and recorded before anything can fail, so positions() also holds refused
// calls; a refused call changes no window.
bool FakeOverlayPlatform::setWindowPosition(const WindowPosition& position, int& lastError)
{
    std::lock_guard lock(mutex_);
    positions_.push_back(position);
    record(describe(position));
    if (failing("SetWindowPos", lastError))
        return false;
    auto it = windows_.find(position.window);
    if (it == windows_.end() || !it->second.exists) {
        lastError = 1400; // an invalid window handle, as the system reports it
        return false;
    }
    Window& w = it->second;
    const uint32_t flags = position.flags;
    if (!(flags & WindowPosFlag::NoMove))
        w.origin = {position.bounds.x, position.bounds.y};
    if (!(flags & WindowPosFlag::NoSize))
        w.client = {position.bounds.width, position.bounds.height};
    if (flags & WindowPosFlag::ShowWindow)
        w.visible = true;
    // Tested after ShowWindow, so hiding wins if a call carries both flags.
    if (flags & WindowPosFlag::HideWindow)
        w.visible = false;
    if (!(flags & WindowPosFlag::NoZOrder)) {
        restack(position.window, position.insertAfter);
        if (!(flags & WindowPosFlag::NoOwnerZOrder)) {
            // The system brings the owners along, each right below what it owns.
            WindowHandle above = position.window;
            // With 5, 9, 3 from the top and 9 owned by 3, raising 9 gives 9, 5, 3, and this loop
            // then moves 3 to make 9, 3, 5. It climbs until a window has no owner.
            for (WindowHandle owner = w.owner; owner != 0; owner = windows_[owner].owner) {
                restack(owner, above);
                above = owner;
            }
        }
    }
    if (!(flags & WindowPosFlag::NoActivate))
        active_ = position.window;
    return true;
}

// Goes through query(), so asking about a table counts as a table query, and a window that no
// longer exists gives 0.
WindowHandle FakeOverlayPlatform::windowAbove(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    if (!query(window, origin, client))
        return 0;
    auto at = std::find(stack_.begin(), stack_.end(), window);
    while (at != stack_.begin()) {
        --at;
        // Destroyed windows keep their place in stack_, so they are stepped over here.
        if (windows_[*at].exists)
            return *at;
    }
    return 0;
}

bool FakeOverlayPlatform::isHungWindow(WindowHandle window)
{
    std::lock_guard lock(mutex_);
    Point origin;
    Size client;
    // Counted like the other table queries; a window that is gone is not reported as hung.
    const Window* found = query(window, origin, client);
    return found && found->hung;
}

void FakeOverlayPlatform::setHung(WindowHandle window, bool hung)
{
    std::lock_guard lock(mutex_);
    windows_[window].hung = hung;
}

std::vector<WindowHandle> FakeOverlayPlatform::stacking()
{
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> order;
    // Lists from the top down, leaving out destroyed windows.
    for (WindowHandle window : stack_)
        if (windows_[window].exists)
            order.push_back(window);
    return order;
}

void FakeOverlayPlatform::raiseTable(WindowHandle table)
{
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> owned;
    // Collected before anything moves, so owned holds the old order from the top. With 8, 5, 9, 3
    // and both 8 and 9 owned by 3, lifting 3, then 9, then 8 gives 8, 9, 3, 5.
    for (WindowHandle window : stack_)
        if (ownedBy(window, table))
            owned.push_back(window);
    restack(table, 0);
    // The lowest owned window first, so that each keeps its place among them.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        restack(*it, 0);
    active_ = table;
}

WindowHandle FakeOverlayPlatform::activeWindow()
{
    std::lock_guard lock(mutex_);
    return active_;
}

std::vector<WindowPosition> FakeOverlayPlatform::positions()
{
    std::lock_guard lock(mutex_);
    return positions_;
}
