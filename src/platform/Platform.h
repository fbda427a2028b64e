#pragma once

#include "platform/GuiPump.h"

class CoverSchedulePlatform;
class ImageDecoder;
class OverlayPlatform;
class PointerPlatform;
class PopupMenuPlatform;
class ProcessControl;
class SharedAreaProvider;
class TextBackend;

// Every service the program takes from the operating system, in one place.
// Start-up installs the bundle once, before any other thread runs: the Win32
// layer's real services in the program (installWin32Platform), the fakes and
// stand-ins natively (installNativePlatformForTesting). The accessors beside
// each interface (overlayPlatform(), textBackend(), ...) read it.
struct Platform {
    OverlayPlatform* overlay = nullptr;
    // The one clock of every cover's steps and the window-event hooks.
    CoverSchedulePlatform* schedule = nullptr;
    PointerPlatform* pointer = nullptr;
    // The system pop-up menu (the table menu of ordinary tables).
    PopupMenuPlatform* popupMenu = nullptr;
    TextBackend* text = nullptr;
    ImageDecoder* images = nullptr;
    // May stay null: the process then leaves processor affinity and foreground rights alone.
    ProcessControl* processes = nullptr;
    SharedAreaProvider* sharedAreas = nullptr;
    // Null hooks: yielding does nothing and waiting just sleeps.
    GuiPumpHooks guiPump{};
    // A plain timed sleep that wakes nothing but the sleeper. Null: the
    // standard library's sleep.
    void (*nap)(int ms) = nullptr;
    // Makes hardware faults on the calling thread arrive as exceptions; each
    // thread that runs the program's code calls it first. Null: no such faults.
    void (*translateFaultsOnThisThread)() = nullptr;
};

void installPlatform(const Platform& platform);
// A copy of the installed bundle, for a test that swaps one service.
Platform installedPlatform();

// Sleeps ms milliseconds through the installed nap: for waits that wake often,
// where the thread library's sleep (a wait on an event, under Wine a round trip
// to its server) would cost more than the look that follows.
void napMs(int ms);

// The installed fault translation for the calling thread (nothing when none is installed).
void translateFaultsOnThisThread();
