/*
 * Each look reuses the previous answers while the table's origin, size and the display count all
 * match, and a failed look clears seen_ so that the next one asks everything again.
 */
#include "overlay/TableReader.h"

#include "overlay/DisplayChanges.h"

TableState TableReader::read(OverlayPlatform& platform, WindowHandle table, uint32_t now)
{
    TableState state;
    if (!platform.readTableClient(table, state)) {
        seen_ = false;
        return state;
    }
    // Read before the questions below: a monitor change announced between them leaves the older
    // count stored, so the next look asks afresh.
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
    origin_ = state.clientOrigin;
    size_ = state.clientSize;
    iconic_ = state.iconic;
    dpi_ = state.dpi;
    displays_ = displays;
    return state;
}
