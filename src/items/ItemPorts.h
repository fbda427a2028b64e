#pragma once

#include "items/ClientOutbox.h"

// Told whenever an item marks itself changed (outside the item lock), so that
// the covers can show the change at once rather than at their next tick.
class ItemChangeListener {
public:
    virtual ~ItemChangeListener() = default;
    // Any thread, from inside the item's setter: must not throw.
    virtual void itemChanged() = 0;
};

// What an item that talks back is handed by whoever makes it: the dispatcher
// for the client's items, the HUD for its menu icon.
struct ItemPorts {
    ClientOutbox& outbox;
    ItemChangeListener& changes;
};
