/*
 * Bounds item nesting in two ways: by measuring an item's depth, and by counting nested guards per
 * thread.
 */
#include "items/ItemNesting.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/Format.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerPopup.h"

namespace {

thread_local int runningDepth = 0;

} // namespace

int nestingDepth(const ItemRef& item)
{
    // A chain of popups is walked link by link, never further than the bound.
    ItemRef current = item;
    for (int depth = 0; depth <= kMaxItemNesting; ++depth) {
        if (!current)
            return depth;
        // A group ends the walk with its stored depth: a popup holding a popup holding a group of
        // depth 2 gives 2 + 2 = 4.
        if (const auto group = current.dynamicCast<TableItemServerGroup>())
            return std::min(depth + group->getNestingDepth(), kMaxItemNesting + 1);
        const auto popup = current.dynamicCast<TableItemServerPopup>();
        if (!popup)
            return depth;
        current = popup->getContent();
        if (!current)
            return depth + 1;
    }
    return kMaxItemNesting + 1;
}

NestingGuard::NestingGuard()
{
    // Throws before counting, because the destructor does not run for a guard whose constructor
    // threw.
    if (runningDepth >= kMaxItemNesting)
        throw Exception(formatText("Items nested deeper than %d", kMaxItemNesting));
    ++runningDepth;
}

NestingGuard::~NestingGuard() { --runningDepth; }
