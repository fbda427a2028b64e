#pragma once

#include "items/TableItemServer.h"

// How deeply items may hold one another (groups in groups, a popup's content).
// No real HUD nests more than a few levels; a chain thousands deep would
// overflow the stack of the thread that lays out, draws or hit-tests it.
constexpr int kMaxItemNesting = 64;

// How many levels of items the item holds: 0 for a plain item, one more than
// its deepest child for a group, one more than its content for a popup. A
// group's depth is the one it had when it was made; a popup's content is read
// now. Anything deeper than the bound counts as kMaxItemNesting + 1.
int nestingDepth(const ItemRef& item);

// Counts the recursive item operations running on this thread (a group drawing
// its children, a popup sizing its content). Popups can be given deeper content
// after the groups holding them were made, so the bound is also kept here:
// deeper than kMaxItemNesting throws, and the operation fails like any bad
// item instead of overflowing the stack.
class NestingGuard {
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};
