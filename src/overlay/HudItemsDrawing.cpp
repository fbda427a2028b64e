// The items' part of a cover repaint: every visible item drawn under the HUD
// lock, each failure kept apart so that the rest of the cover still repaints.
#include "overlay/HudItems.h"

#include <exception>

#include "overlay/CoverPixels.h"
#include "overlay/UpdateStage.h"
#include "platform/Canvas.h"

std::optional<bool> HudItems::draw(Canvas& canvas, const PixelView& pixels, const ToSurface& toSurface,
                                   const FailureLog& logFailure, int& stage)
{
    stage = UpdateStage::HudLock;
    auto state = state_.lockFor(500);
    if (!state)
        return std::nullopt;
    stage = UpdateStage::Reference;
    // The picture shows every item as it is now, so every flag is
    // answered by this one repaint, not one repaint per flag.
    for (const ItemRef& item : state->items)
        if (item)
            item->takeChanged();
    const Size reference = state->reference;
    stage = UpdateStage::Items;
    for (int i = state->items.count() - 1; i >= 0; --i) {
        const ItemRef item = state->items.at(i);
        if (item->isVisible())
            drawOne(*state, canvas, pixels, item, [&](Point p) { return toSurface(p, reference); }, logFailure,
                    stage);
    }
    return !state->failing.empty();
}

void HudItems::drawOne(State& state, Canvas& canvas, const PixelView& pixels, const ItemRef& item,
                       const std::function<Point(Point)>& toSurface, const FailureLog& logFailure, int& stage)
{
    // An item that throws (an image that cannot be drawn, items nested too
    // deep) is left out and logged once while it keeps failing; the rest of
    // the cover still repaints, so the table keeps showing every change.
    try {
        stage = UpdateStage::ItemCalculate;
        item->calculate();
        const Point at = toSurface(item->getPosition());
        const Size size = item->getSize();
        stage = UpdateStage::ItemDraw;
        item->draw(canvas, at.x, at.y, size.width, size.height, 0);
        stage = UpdateStage::ItemOpacity;
        applyOpacity(pixels, {at.x, at.y, size.width, size.height}, item->getTransparency());
        state.failing.erase(item.raw());
        return;
    } catch (const std::exception& e) {
        if (state.failing.insert(item.raw()).second)
            logFailure(item, *e.what() ? e.what() : "Unknown");
    } catch (...) {
        if (state.failing.insert(item.raw()).second)
            logFailure(item, "Unknown");
    }
}
