#pragma once

#include "items/ItemPorts.h"
#include "platform/GuiWorkQueue.h"

class OverlayPlatform;
class PointerPlatform;

// What a table's HUD and the windows it opens reach outside the overlay:
// the outbox to the client, the GUI thread's work queue, the listener the
// items tell of their own changes, and the system's windows and pointer. The
// program makes them and hands them down through the dispatcher; every part
// of a HUD that uses one keeps the reference. All of them live from start-up
// to exit.
struct HudPorts {
    ClientOutbox& outbox;
    GuiWorkQueue& gui;
    ItemChangeListener& changes;
    OverlayPlatform& windows;
    PointerPlatform& pointer;

    ItemPorts items() const { return {outbox, changes}; }
};
