#pragma once

#include "items/TableItemServer.h"

// Items refer to one another through popup lists, a popup's content and a
// group's children. The client can close a circle with "setPopup" (an item
// that is its own popup, two that are each other's, a statistic inside the
// popup it opens); such a circle keeps every item in it alive for good once
// the client has deleted them all.

// Whether the item leads back to itself through its links.
bool reachesItself(const ItemRef& item);

// Drops the client's reference in slot. When the item is part of a circle its
// popup links go first: once deleted it can no longer be named by a command,
// so nothing could break the circle later.
void releaseClientReference(ItemRef& slot);
