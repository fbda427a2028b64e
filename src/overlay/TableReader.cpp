/*
 * Builds a table's state from the previous look where that still holds, and asks the system for
 * the rest. read() lets readClient() settle existence and client area first, then compares these
 * with the stored look to decide what else to ask. A look that finds the table gone clears seen_,
 * so the next one asks everything.
 */
#include "overlay/TableReader.h"

#include "overlay/DisplayChanges.h"

bool TableReader::readClient(OverlayPlatform& platform, WindowHandle table, uint32_t now, TableState& state)
{
    Rect window;
    if (!platform.windowRect(table, window))
        return false;
    const bool sameSize = window.width == window_.width && window.height == window_.height;
    if (seen_ && sameSize && now - clientAskedAt_ < clientCheckMs) {
        state.exists = true;
        // The client area shifts by as much as the window did: when window.x goes from 100 to 130,
        // an origin at 108 becomes 138.
        state.clientOrigin = {origin_.x + (window.x - window_.x), origin_.y + (window.y - window_.y)};
        state.clientSize = size_;
    } else if (platform.readTableClient(table, state)) {
        clientAskedAt_ = now;
    } else {
        return false;
    }
    window_ = window;
    return true;
}

TableState TableReader::read(OverlayPlatform& platform, WindowHandle table, uint32_t now)
{
    TableState state;
    if (!readClient(platform, table, now, state)) {
        seen_ = false;
        return TableState{};
    }
    const uint32_t displays = DisplayChanges::count();
    const bool unchanged =
        seen_ && displays == displays_ && state.clientOrigin == origin_ && state.clientSize == size_;
    state.iconic = unchanged ? iconic_ : platform.isIconic(table);
    state.dpi = unchanged ? dpi_ : platform.windowDpi(table);
    if (!unchanged || !platform.handleCountsReuse(table) || now - ownerAskedAt_ >= ownerCheckMs) {
        state.processId = platform.windowProcessId(table);
        ownerAskedAt_ = now;
        if (state.processId == 0) {
            // Gone between the questions: gone for this step as for the next.
            seen_ = false;
            return TableState{};
        }
    }
    seen_ = true;
    // Stored only now, because readClient()'s shift and the comparison above need the previous
    // look's values.
    origin_ = state.clientOrigin;
    size_ = state.clientSize;
    iconic_ = state.iconic;
    dpi_ = state.dpi;
    displays_ = displays;
    return state;
}
