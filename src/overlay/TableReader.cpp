#include "overlay/TableReader.h"

TableState TableReader::read(OverlayPlatform& platform, WindowHandle table, uint32_t now)
{
    TableState state;
    if (!platform.readTableClient(table, state)) {
        seen_ = false;
        return state;
    }
    const bool unchanged = seen_ && state.clientOrigin == origin_ && state.clientSize == size_;
    state.iconic = unchanged ? iconic_ : platform.isIconic(table);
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
    return state;
}
