// The update step's repaint of one table's cover: the items drawn on the kept
// surface at the table's DPI, and only the tiles that changed presented.
#include "overlay/CoverStep.h"

#include "core/Format.h"
#include "core/Log.h"
#include "items/TableItemServer.h"
#include "overlay/CoverPixels.h"
#include "overlay/CoverWindow.h"
#include "overlay/HudItems.h"
#include "overlay/UpdateStage.h"
#include "platform/Canvas.h"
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
    const DrawingDpi::Scope dpi(dpi_.load());
    stage = UpdateStage::PaintSurface;
    const Size size = coverSize();
    PlatformFailure failure;
    std::unique_ptr<CoverPaint> paint = windows_.beginCoverPaint(size, stage, failure);
    if (!paint) {
        writeLog("WindowUpdateServer (Error)",
                 formatText("Unable to %s (GetLastError: %d)", failure.call.c_str(), failure.lastError));
        return;
    }
    stage = UpdateStage::Canvas;
    Canvas& canvas = paint->canvas();
    const PixelView pixels = paint->pixels();
    stage = UpdateStage::Pen; // the canvas fills without a pen: the transparent pen is its only mode
    const auto toSurface = [&](Point p, Size reference) {
        const Point at = scaleLayoutPoint(p, client, reference, false);
        return Point{at.x + margin.x, at.y + margin.y};
    };
    const auto logItem = [&](const ItemRef& item, const char* what) { logFailure(what, stage, item->getId()); };
    const std::optional<bool> leftOut = items_.draw(canvas, pixels, toSurface, logItem, stage);
    if (!leftOut) {
        // Presenting now would blank every item for a tick; try again at the next step.
        flags_.needsRedraw = true;
        return;
    }
    // Every flag was answered by this repaint.
    state.itemsClean = true;
    state.itemsCleanAt = changesAtStart;

    const bool shown = present(state, stage, *paint, size);
    stage = UpdateStage::Painted;
    paint.reset();
    // A picture that did not reach the window, or left an item out, is drawn
    // again at the client's next refresh.
    if (!shown || *leftOut)
        flags_.clientChanged = true;
}

bool CoverStep::present(State& state, int& stage, CoverPaint& paint, Size size)
{
    const WindowHandle cover = cover_.handle();
    stage = UpdateStage::CoverRect;
    Rect destination;
    windows_.windowRect(cover, destination);
    // Only what changed goes to the window; a repaint that changed nothing
    // visible (a "refresh" without new text) costs no layered update at all.
    state.paintedFrame.compute(paint.pixels(), size);
    const Rect dirty = state.paintedFrame.changedSince(state.shownFrame);
    if (dirty.width <= 0 || dirty.height <= 0)
        return true;
    stage = UpdateStage::Present;
    PlatformFailure failure;
    if (!windows_.presentCover(cover, paint, destination, dirty, failure)) {
        writeLog("WindowUpdateServer (Error)",
                 formatText("Unable to UpdateLayeredWindow (GetLastError: %d)", failure.lastError));
        // Neither the window's picture nor the bitmap can be trusted now.
        state.shownFrame.clear();
        paint.discardSurface();
        return false;
    }
    std::swap(state.shownFrame, state.paintedFrame);
    return true;
}
