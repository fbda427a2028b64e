#pragma once

#include <atomic>
#include <functional>

#include "core/Geometry.h"
#include "overlay/HudIdentity.h"

class CoverSchedule;
class HudItems;
class OverlayPlatform;
class PointerSession;
class ProcessControl;

// The cover window of one table's HUD: its creation on the GUI thread, its
// adoption by the HUD, its shut-down and its close.
//
// Threads: created and shut down on the GUI thread (the cover creator, the
// update step); its handle and state are read by every thread (the commands
// wait for a cover, pointer input and the monitor look at it), hence atomic.
// Lock: none of its own; its shut-down takes the HUD lock, under which the
// window is forgotten, so no item is added to a cover that is going.
class CoverWindow {
public:
    // processes: may be null; the table's processor and integrity level are then left alone.
    CoverWindow(const HudIdentity& identity, OverlayPlatform& windows, CoverSchedule& covers, ProcessControl* processes,
                HudFlags& flags, HudItems& items);

    // 0 before the cover exists and after its shut-down.
    WindowHandle handle() const { return window_.load(); }
    // False once the cover failed to appear or was shut down, or the HUD is
    // gone or the client has left: waiting for a cover then is pointless.
    bool canStillGetCover() const;
    // Nothing tried to make the cover yet.
    bool isWaiting() const { return state_.load() == State::Waiting; }
    // Covers of "OnGame" tables get their pointer by polling (WindowMouseMonitor).
    bool isMouseMonitored() const { return mouseMonitored_.load(); }
    // The process that owned the table when the cover was made: a handle that
    // another process's window took over means the table closed. 0 until then.
    uint32_t tableProcessId() const { return tableProcessId_.load(); }

    // Counts the HUD as a user of the layered-window entry point, and lets it go once.
    void acquireLayeredUpdate();
    void releaseLayeredUpdate();

    // GUI thread: makes the cover and hands it to adopt, which links it to the
    // HUD; a cover that adopt throws for is taken down again. Does nothing once
    // a cover was tried; true when the cover now runs.
    bool create(const std::function<void(WindowHandle)>& adopt);
    // The adopted cover's link: the window now finds the HUD.
    void link(WindowHandle cover);
    // Carries out a requested shut-down: the items go, the pointer session ends,
    // the window closes. False when the HUD lock was busy (the request stays).
    bool shutDown(PointerSession& pointer);
    // The owner's last resort when the steps could not shut the cover down.
    void closeNow();

    // The dropped item's or hand's log line, with the reason no cover will come.
    void logNoCover(const char* what, int itemId) const;
    // The same, once per HUD, for the hand's retries.
    void logNoCoverOnce(const char* what, int itemId);

private:
    enum class State { Waiting, Creating, Running, Failed, ShutDown };

    // The cover window, shown and placed; 0 (logged) when it cannot be made.
    WindowHandle open(Point margin);
    bool adopt(WindowHandle cover, const std::function<void(WindowHandle)>& adopt);
    // Unlinks the cover, stops its timer and destroys (or, off the GUI thread, closes) it.
    void close(WindowHandle cover);

    const HudIdentity& identity_;
    OverlayPlatform& windows_;
    CoverSchedule& covers_;
    ProcessControl* const processes_;
    HudFlags& flags_;
    HudItems& items_;
    std::atomic<WindowHandle> window_{0};
    std::atomic<State> state_{State::Waiting};
    std::atomic<uint32_t> tableProcessId_{0};
    std::atomic<bool> mouseMonitored_{false};
    std::atomic<bool> noCoverLogged_{false};
    // Only a counted user may release the layered-window entry point.
    std::atomic<bool> layeredAcquired_{false};
};
