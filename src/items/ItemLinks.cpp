/*
 * Searches the links between items for a path back to the starting item, and breaks such a circle
 * before the client's reference is dropped.
 */
#include "items/ItemLinks.h"

#include <unordered_set>
#include <vector>

bool reachesItself(const ItemRef& item)
{
    if (!item)
        return false;
    const TableItemServer* target = item.raw();
    std::unordered_set<const TableItemServer*> seen;
    std::vector<ItemRef> pending;
    for (const ItemRef& link : item->linkedItems())
        pending.push_back(link);
    while (!pending.empty()) {
        const ItemRef next = pending.back();
        pending.pop_back();
        if (!next)
            continue;
        if (next.raw() == target)
            return true;
        // Without this, a circle that does not pass through the target would be walked forever.
        if (!seen.insert(next.raw()).second)
            continue;
        for (const ItemRef& link : next->linkedItems())
            pending.push_back(link);
    }
    return false;
}

void releaseClientReference(ItemRef& slot)
{
    if (reachesItself(slot))
        slot->dropPopupLinks();
    slot = ItemRef();
}
