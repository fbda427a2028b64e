#pragma once

#include "items/ItemPorts.h"
#include "platform/GuiWorkQueue.h"

// What a table's HUD and the windows it opens reach outside the overlay:
// the outbox to the client, the GUI thread's work queue and the listener the
// items tell of their own changes. The program makes them and hands them
// down through the dispatcher; every part that uses one keeps the reference.
struct HudPorts {
    ClientOutbox& outbox;
    GuiWorkQueue& gui;
    ItemChangeListener& changes;

    ItemPorts items() const { return {outbox, changes}; }
};

// The listener that turns an item's own change into a frame for every cover.
class CoverFrameRequests final : public ItemChangeListener {
public:
    void itemChanged() override;
};
