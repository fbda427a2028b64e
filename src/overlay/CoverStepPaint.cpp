// The update step's repaint of one table's cover: the items' keys and
// rectangles compared with the picture the window shows, only the items that
// changed (and those touching them) drawn again on the kept surface at the
// table's DPI, and only their part presented.
#include "overlay/CoverStep.h"

#include <utility>

#include "core/Format.h"
#include "core/Log.h"
#include "items/TableItemServer.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverWindow.h"
#include "overlay/HudItems.h"
#include "overlay/UpdateStage.h"
#include "platform/DrawingDpi.h"
#include "platform/OverlayPlatform.h"

void CoverStep::repaint(State& state, int& stage, Point margin, Size client)
{
    // Cleared first: a repaint that fails or throws still clears it, and a
    // request made while this repaint runs survives for the next step.
    flags_.needsRedraw = false;
    // The count is read before the flags are taken, and the flags before any
    // item is drawn: a change made while this repaint runs is flagged anew
    // and moves the count, so the next step draws it.
    const uint32_t changesAtStart = TableItemServer::changeCount();
    // Until the flags are taken, the next idle step scans them.
    state.itemsClean = false;

    // Every text of this repaint is sized and measured for the table's DPI.
    const int dpi = dpi_.load();
    const DrawingDpi::Scope dpiScope(dpi);
    const Size size = coverSize();
    const auto toSurface = [&](Point p, Size reference) {
        const Point at = scaleLayoutPoint(p, client, reference, false);
        return Point{at.x + margin.x, at.y + margin.y};
    };
    const auto logItem = [&](const ItemRef& item, const char* what) { logFailure(what, stage, item->getId()); };
    std::optional<HudItems::Collected> collected = items_.collect(toSurface, logItem, stage);
    if (!collected) {
        // Presenting now would blank every item for a tick; try again at the next step.
        flags_.needsRedraw = true;
        return;
    }
    // Every flag was answered by this look.
    state.itemsClean = true;
    state.itemsCleanAt = changesAtStart;
    const RepaintPlan plan = state.picture.plan(collected->drawn, size, dpi);
    ++repaintChecks_;
    if (plan.nothing) {
        // Nothing the window shows differs: no drawing and no layered update.
        state.picture.presented(std::move(collected->drawn), size, dpi);
        return;
    }

    stage = UpdateStage::PaintSurface;
    PlatformFailure failure;
    std::unique_ptr<CoverPaint> paint = windows_.beginCoverPaint(size, stage, failure);
    if (!paint) {
        // The system refused the surface, most often at its limits: the next
        // step tries again, so the cover is right as soon as the system has
        // room, and the log says it once until a repaint gets its surface.
        if (!std::exchange(state.surfaceRefused, true))
            writeLog("WindowUpdateServer (Error)",
                     formatText("Unable to %s (GetLastError: %d)", failure.call.c_str(), failure.lastError));
        flags_.needsRedraw = true;
        return;
    }
    state.surfaceRefused = false;
    stage = UpdateStage::Canvas;
    stage = UpdateStage::Pen; // the canvas fills without a pen: the transparent pen is its only mode
    const std::optional<bool> leftOut = items_.paint(*paint, identity_.key, size, *collected, plan, logItem, stage);
    if (!leftOut) {
        flags_.needsRedraw = true;
        return;
    }

    const bool shown = present(stage, *paint, plan.presented);
    if (shown)
        state.picture.presented(std::move(collected->drawn), size, dpi);
    else
        state.picture.invalidate();
    stage = UpdateStage::Painted;
    paint.reset();
    // A picture that did not reach the window, or left an item out, is drawn
    // again at the client's next refresh.
    if (!shown || *leftOut)
        flags_.clientChanged = true;
}

bool CoverStep::present(int& stage, CoverPaint& paint, const Rect& dirty)
{
    const WindowHandle cover = cover_.handle();
    stage = UpdateStage::CoverRect;
    Rect destination;
    windows_.windowRect(cover, destination);
    stage = UpdateStage::Present;
    PlatformFailure failure;
    if (!windows_.presentCover(cover, paint, destination, dirty, failure)) {
        writeLog("WindowUpdateServer (Error)",
                 formatText("Unable to UpdateLayeredWindow (GetLastError: %d)", failure.lastError));
        // The bitmap cannot be trusted now either.
        paint.discardSurface();
        return false;
    }
    return true;
}
