#pragma once

#include "items/ItemPorts.h"
#include "items/TableItemServerMenu.h"
#include "overlay/WindowPorts.h"
#include "platform/GuiWorkQueue.h"

class CoverSchedule;
class CoverSchedulePlatform;
class OverlayPlatform;
class PointerPlatform;
class PopupMenuPlatform;
class ProcessControl;
class TextBackend;

// What a table's HUD and the windows it opens reach outside themselves: the
// outbox to the client, the GUI thread's work queue, the listener the items
// tell of their own changes, the covers' schedule (the one clock of every
// cover's steps), the system's windows, pointer, pop-up menu and text, the
// cover clock's view of the foreground window, and the control of processes
// (null: affinity and integrity are left alone). The program makes them and
// hands them down through the dispatcher; every part of a HUD that uses one
// keeps the reference. All of them live from start-up to exit.
struct HudPorts {
    ClientOutbox& outbox;
    GuiWorkQueue& gui;
    ItemChangeListener& changes;
    CoverSchedule& covers;
    OverlayPlatform& windows;
    PointerPlatform& pointer;
    PopupMenuPlatform& popupMenu;
    TextBackend& text;
    CoverSchedulePlatform& schedule;
    ProcessControl* processes = nullptr;

    ItemPorts items() const { return {outbox, changes}; }
    TableMenuPorts menuPorts() const { return {outbox, gui, pointer, popupMenu}; }
    // What the tooltip, popup and menu windows a HUD opens reach.
    WindowPorts windowPorts() const { return {gui, windows, pointer, text, schedule}; }
};
