// The update step of one table's HUD: following the table and carrying out a
// requested shut-down. The repaint: CoverStepPaint.cpp.
#include "overlay/CoverStep.h"

#include <exception>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "items/TableItemServer.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverSchedule.h"
#include "overlay/CoverWindow.h"
#include "overlay/HudItems.h"
#include "overlay/UpdateStage.h"
#include "platform/GuiPump.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"

namespace {
constexpr const char* kLogCategory = "WindowUpdaterServer";
}

CoverStep::CoverStep(const HudIdentity& identity, OverlayPlatform& windows, CoverSchedule& covers, HudFlags& flags,
                     HudItems& items, CoverWindow& cover, PointerSession& pointer)
    : identity_(identity), windows_(windows), covers_(covers), flags_(flags), items_(items), cover_(cover),
      pointer_(pointer)
{
}

CoverStep::Step CoverStep::enter()
{
    Step step = state_.tryLock();
    if (step || !flags_.gone.load())
        return step; // another thread is running the step; the next tick follows up
    // The owner's destruction must see its shutdown through: wait for the
    // other step. That step may be inside a window call that the GUI thread
    // has to answer, so a GUI thread waits dispatching sent messages.
    const bool guiThread = onGuiThread();
    for (int i = 0; i < 50 && !(step = state_.tryLock()); ++i) {
        if (guiThread)
            GuiPump::waitDispatchingSent(10);
        else
            windows_.sleepMs(10);
    }
    return step;
}

void CoverStep::run()
{
    Step step = enter();
    if (!step)
        return;
    int stage = UpdateStage::Start;
    try {
        runLocked(*step, stage);
    } catch (const std::exception& e) {
        flags_.needsRedraw = false;
        logFailure(*e.what() ? e.what() : "Unknown", stage);
    } catch (...) {
        flags_.needsRedraw = false;
        logFailure("Unknown", stage);
    }
}

void CoverStep::logFailure(const char* what, int stage, int itemId)
{
    if (itemId < 0)
        writeLog("::check (Error)",
                 formatText("Exception caught: %s (current: %d) 0x%08x", what, stage, identity_.logId));
    else
        writeLog("::check (Error)", formatText("Exception caught: %s (current: %d) 0x%08x; item %d left out until "
                                               "it draws",
                                               what, stage, identity_.logId, itemId));
}

void CoverStep::runLocked(State& state, int& stage)
{
    const WindowHandle cover = cover_.handle();
    if (!cover)
        return; // before the cover exists, and after shutdown, there is nothing to follow
    const Point margin = coverMargin();

    // One look at the table serves every stage of this step.
    const TableState table = state.tableReader.read(windows_, identity_.tableWindow, windows_.tickCount());
    if (table.exists)
        state.tableResponse.check(windows_, identity_.tableWindow, windows_.tickCount(), identity_.logId);
    const bool tableChanged = followTable(stage, margin, table);
    if (followDpi(table))
        flags_.needsRedraw = true;

    placeMenuIcon(stage);

    stage = UpdateStage::TableClosed;
    if (tableGone(table)) {
        writeLog(kLogCategory, formatText("[0x%08x] Table closed, shutting down.", identity_.logId));
        flags_.stopRequested = true;
        flags_.needsRedraw = false;
    } else {
        stage = UpdateStage::Minimised;
        followMinimised(state, cover, table.iconic);
        if (!flags_.needsRedraw.load() && anItemChanged(state))
            flags_.needsRedraw = true;
        if (flags_.needsRedraw.load())
            repaint(state, stage, margin, table.clientSize);
    }

    stage = UpdateStage::ShutDown;
    if (flags_.stopRequested.load())
        cover_.shutDown(pointer_);

    // A table on the move is followed at the follow's pace until it rests.
    const bool following = state.follow.afterStep(windows_.tickCount(), tableChanged);
    following_ = following;
    if (following && cover_.handle())
        covers_.requestFollow(identity_.key);
}

bool CoverStep::tableGone(const TableState& table)
{
    if (!table.exists)
        return true;
    // The handle may outlive the table: taken over by a window of another
    // process, it no longer names the table this cover was made for.
    const uint32_t owner = cover_.tableProcessId();
    if (owner == 0 || table.processId == 0 || table.processId == owner)
        return false; // not known, or not asked this step
    writeLog(kLogCategory, formatText("[0x%08x] Table window 0x%08x now belongs to another process.", identity_.logId,
                                      static_cast<unsigned>(identity_.tableWindow)));
    return true;
}

bool CoverStep::followDpi(const TableState& table)
{
    // A minimised table is off every monitor (the system parks it at -32000):
    // the DPI of the monitor nearest that spot says nothing of where it comes back.
    if (!table.exists || table.iconic || table.dpi <= 0 || table.dpi == dpi_.load())
        return false;
    dpi_ = table.dpi;
    // Once per table, and again only when it reaches a monitor of another scale.
    writeLog(kLogCategory, formatText("[0x%08x] Table 0x%08x is shown at %d DPI: its cover draws for it.",
                                      identity_.logId, static_cast<unsigned>(identity_.tableWindow), table.dpi));
    return true;
}

bool CoverStep::followTable(int& stage, Point margin, const TableState& table)
{
    const WindowHandle cover = cover_.handle();

    stage = UpdateStage::FollowPosition;
    bool moved = false;
    const Point tableOrigin = table.clientOrigin;
    Point coverOrigin;
    if (table.exists && windows_.clientOrigin(cover, coverOrigin) &&
        (coverOrigin.x + margin.x != tableOrigin.x || coverOrigin.y + margin.y != tableOrigin.y)) {
        // A move alone keeps the picture: the layered window is moved, not repainted.
        windows_.moveCover(cover, {tableOrigin.x - margin.x, tableOrigin.y - margin.y});
        moved = true;
    }

    stage = UpdateStage::FollowSize;
    // A table that has just gone has no size: the cover keeps its own.
    if (!table.exists)
        return moved;
    const Size client = table.clientSize;
    const Size wanted{client.width + 2 * margin.x, client.height + 2 * margin.y};
    bool resize = false;
    bool firstSize = false;
    {
        auto size = coverSize_.lock();
        if (wanted != *size) {
            firstSize = *size == Size{};
            *size = wanted;
            resize = true;
        }
    }
    if (resize) {
        windows_.resizeCover(cover, identity_.tableWindow, wanted, Settings::adjustWindowPos());
        flags_.needsRedraw = true;
    }
    // The cover's first sizing is no sign of a table on the move.
    return moved || (resize && !firstSize);
}

void CoverStep::followMinimised(State& state, WindowHandle cover, bool tableIconic)
{
    if (tableIconic) {
        if (!iconic_.load()) {
            iconic_ = true;
            flags_.needsRedraw = false;
            windows_.hideCover(cover);
        }
    } else if (iconic_.load()) {
        iconic_ = false;
        flags_.needsRedraw = true;
        // What a hidden window kept of its picture is not to be relied on.
        state.picture.invalidate();
        windows_.showCoverAboveTable(cover, identity_.tableWindow);
    }
}

void CoverStep::placeMenuIcon(int& stage)
{
    stage = UpdateStage::MenuIcon;
    if (items_.placeMenuIcon(identity_.creationRectangle.x, 100))
        flags_.needsRedraw = true;
}

bool CoverStep::anItemChanged(State& state)
{
    const uint32_t changes = TableItemServer::changeCount();
    if (state.itemsClean && changes == state.itemsCleanAt)
        return false;
    // The list is copied under the lock; the scan itself holds none.
    const Array<ItemRef> items = items_.snapshot();
    for (const ItemRef& item : items) {
        if (item && item->takeChanged()) {
            writeLog(kLogCategory, "Item needs refreshing...");
            state.itemsClean = false; // the flags after this one are left for the next step
            return true;
        }
    }
    state.itemsClean = true;
    state.itemsCleanAt = changes;
    return false;
}
