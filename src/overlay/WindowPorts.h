#pragma once

class CoverSchedulePlatform;
class GuiWorkQueue;
class OverlayPlatform;
class PointerPlatform;
class TextBackend;

// What the tooltip, popup and menu windows reach outside the overlay: the GUI
// thread's work queue (a popup queues its statistic's tooltip there), the
// system's windows, pointer and text, and the clock's view of the foreground
// window (a menu closes when the player turns elsewhere). A HUD hands them
// down from its own ports to each window it opens; all live to exit.
struct WindowPorts {
    GuiWorkQueue& gui;
    OverlayPlatform& windows;
    PointerPlatform& pointer;
    TextBackend& text;
    CoverSchedulePlatform& schedule;
};
