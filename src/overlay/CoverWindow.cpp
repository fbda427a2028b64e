// The cover window of one table's HUD: creation, adoption, shut-down and close.
#include "overlay/CoverWindow.h"

#include <exception>

#include "core/ClientDeparture.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudItems.h"
#include "overlay/LayeredUpdateUsers.h"
#include "overlay/PointerSession.h"
#include "overlay/TableResponse.h"
#include "overlay/WindowClasses.h"
#include "platform/OverlayPlatform.h"
#include "platform/ProcessControl.h"

namespace {

constexpr const char* kLogCategory = "WindowUpdaterServer";

// Tables of this client run with the HUD on the first processor only. The
// processes are opened with just the right to set the mask, and closed again.
void pinToFirstProcessor(ProcessControl* control, uint32_t tableProcessId)
{
    if (!control)
        return;
    control->setOwnAffinity(1);
    if (tableProcessId != 0)
        control->setProcessAffinity(tableProcessId, 1);
}

} // namespace

CoverWindow::CoverWindow(const HudIdentity& identity, OverlayPlatform& windows, CoverSchedule& covers,
                         ProcessControl* processes, HudFlags& flags, HudItems& items)
    : identity_(identity), windows_(windows), covers_(covers), processes_(processes), flags_(flags), items_(items)
{
}

bool CoverWindow::canStillGetCover() const
{
    // Once the client has left, nothing waits for a cover: the GUI thread is
    // waiting for the command thread and makes no more covers.
    const State state = state_.load();
    return !flags_.gone.load() && state != State::Failed && state != State::ShutDown &&
           !ClientDeparture::announced();
}

void CoverWindow::acquireLayeredUpdate() { layeredAcquired_ = ::acquireLayeredUpdate(windows_); }

void CoverWindow::releaseLayeredUpdate()
{
    if (layeredAcquired_.exchange(false))
        ::releaseLayeredUpdate();
}

bool CoverWindow::create(const std::function<void(WindowHandle)>& adoptCover)
{
    State expected = State::Waiting;
    if (!state_.compare_exchange_strong(expected, State::Creating))
        return false;

    writeLog("WindowCoverCreator", formatText("Creating cover object for 0x%08x", identity_.logId));
    registerWindowClassesOnce(windows_);
    if (const int overlap = Settings::coverOverlap(); overlap != 0)
        setCoverMargin(overlap);
    const Point margin = coverMargin();

    // Said before the cover is made, so that it also explains a cover the system refuses to an elevated table.
    const uint32_t tableProcess = windows_.windowProcessId(identity_.tableWindow);
    noteTableIntegrity(processes_, tableProcess, identity_.tableWindow, identity_.logId);
    const WindowHandle cover = open(margin);
    // Known before the adoption, which gives the menu icon its kind of menu.
    if (cover)
        mouseMonitored_ = identity_.clientName.find("OnGame") != std::string::npos;
    if (!cover || !adopt(cover, adoptCover)) {
        state_ = State::Failed;
        return false;
    }
    tableProcessId_ = tableProcess;
    // One clock runs every cover's steps: the tick as the safety net, frames on demand.
    covers_.addCover(identity_.key, identity_.tableWindow, tableProcess, Settings::bestPerformance() ? 2500 : 1000);
    writeLog("WindowCoverCreator", formatText("Cover object created for table '%s'. (%d)",
                                              windows_.windowTitle(identity_.tableWindow).c_str(), margin.x));
    if (identity_.clientName.starts_with("Full Tilt"))
        pinToFirstProcessor(processes_, tableProcess);

    State creating = State::Creating;
    state_.compare_exchange_strong(creating, State::Running);
    return true;
}

WindowHandle CoverWindow::open(Point margin)
{
    const WindowHandle table = identity_.tableWindow;
    Point origin;
    Size client;
    windows_.clientOrigin(table, origin);
    windows_.clientSize(table, client);
    // One margin only: the first update step gives the cover its final size.
    const Rect bounds{origin.x - margin.x, origin.y - margin.y, client.width + margin.x, client.height + margin.y};
    int lastError = 0;
    const WindowHandle cover = windows_.createCover(table, bounds, lastError);
    if (!cover) {
        writeLog("WindowCoverCreator (Error)",
                 formatText("Unable to create table cover window (GetLastError: %d, Parent HWND: %08x)", lastError,
                            static_cast<unsigned>(table)));
        return 0;
    }
    // A new window starts at the top of the Z-order; the cover belongs directly
    // above its table, under any table stacked over that one.
    windows_.showCoverAboveTable(cover, table);
    return cover;
}

bool CoverWindow::adopt(WindowHandle cover, const std::function<void(WindowHandle)>& adoptCover)
{
    try {
        adoptCover(cover);
        return true;
    } catch (const std::exception& e) {
        // A HUD half set up would keep a cover that never updates: take it down again.
        writeLog("WindowCoverCreator (Error)", formatText("Unable to set up table cover window: %s", e.what()));
        items_.clear(HudItems::kBlocking, [&] { window_ = 0; });
        windows_.linkCover(cover, 0);
        windows_.destroyCover(cover);
        return false;
    }
}

void CoverWindow::link(WindowHandle cover)
{
    // Stored after the menu icon went in: a command that finds the cover adds its item behind the icon.
    window_ = cover;
    windows_.linkCover(cover, identity_.key);
}

bool CoverWindow::shutDown(PointerSession& pointer)
{
    WindowHandle cover = 0;
    // The window is forgotten under the HUD lock: a command adding an item
    // meanwhile either came first (and goes with the rest) or finds no cover.
    const bool done = items_.clear(100, [&] {
        cover = window_.exchange(0);
        if (cover)
            close(cover);
    });
    if (!done)
        return false; // the request stays; the next step carries it out
    if (cover) {
        pointer.end(cover);
        flags_.stopRequested = false;
    }
    return true;
}

void CoverWindow::closeNow()
{
    if (const WindowHandle cover = window_.exchange(0)) {
        // The steps could not shut the cover down (the HUD lock stayed taken):
        // the window must not stay on the table with nobody to update it.
        writeLog("WindowUpdaterServer (Error)",
                 formatText("[0x%08x] The cover was not shut down after three steps; it is closed.", identity_.logId));
        close(cover);
    }
}

void CoverWindow::close(WindowHandle cover)
{
    windows_.linkCover(cover, 0);
    covers_.removeCover(identity_.key);
    // Off the GUI thread the platform posts the close to the window's own thread.
    windows_.destroyCover(cover);
    state_ = State::ShutDown;
}

void CoverWindow::logNoCover(const char* what, int itemId) const
{
    const char* reason = ClientDeparture::announced() ? "the client left"
                         : flags_.gone.load()          ? "the Hud is gone"
                         : state_.load() == State::Failed ? "its cover could not be created"
                                                          : "its cover was shut down";
    writeLog(kLogCategory, formatText("%s for table %d dropped (item %d): %s", what, identity_.id, itemId, reason));
}

void CoverWindow::logNoCoverOnce(const char* what, int itemId)
{
    if (!noCoverLogged_.exchange(true))
        logNoCover(what, itemId);
}
