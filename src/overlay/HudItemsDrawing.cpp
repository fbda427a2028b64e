// The items' part of a cover repaint: before it, every visible item
// calculated and given its draw key and rectangle; then the items the repaint
// plan asks for drawn, each failure kept apart so that the rest of the cover
// still repaints.
#include "overlay/HudItems.h"

#include <exception>

#include "items/DrawKey.h"
#include "overlay/CoverPixels.h"
#include "overlay/UpdateStage.h"
#include "platform/Canvas.h"
#include "platform/OverlayPlatform.h"

std::optional<HudItems::Collected> HudItems::collect(const ToSurface& toSurface, const FailureLog& logFailure,
                                                     int& stage)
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
    Collected collected;
    collected.items.reserve(static_cast<size_t>(state->items.count()));
    collected.drawn.reserve(static_cast<size_t>(state->items.count()));
    // The last item is drawn first, under the others.
    for (int i = state->items.count() - 1; i >= 0; --i) {
        const ItemRef item = state->items.at(i);
        if (!item->isVisible())
            continue;
        // An item that throws (items nested too deep) is left out and logged
        // once while it keeps failing; the rest of the cover still repaints.
        try {
            stage = UpdateStage::ItemCalculate;
            item->calculate();
            const Point at = toSurface(item->getPosition(), reference);
            const Size size = item->getSize();
            DrawKey key;
            item->addDrawKey(key);
            key.add(item->getTransparency());
            collected.drawn.push_back({item.raw(), key.value(), {at.x, at.y, size.width, size.height}});
            collected.items.push_back(item);
        } catch (const std::exception& e) {
            noteFailure(*state, item, e.what(), logFailure);
        } catch (...) {
            noteFailure(*state, item, "", logFailure);
        }
    }
    return collected;
}

std::optional<bool> HudItems::paint(CoverPaint& paint, uint32_t painter, Size size, Collected& collected,
                                    const RepaintPlan& plan, const FailureLog& logFailure, int& stage)
{
    stage = UpdateStage::HudLock;
    auto state = state_.lockFor(500);
    if (!state)
        return std::nullopt;
    stage = UpdateStage::Items;
    struct Drawing {
        State& state;
        CoverPaint& paint;
        Collected& collected;
        const FailureLog& logFailure;
        int& stage;
    } drawing{*state, paint, collected, logFailure, stage};
    paintPlan(paint, painter, size, collected.drawn, plan, [](void* context, size_t i) {
        Drawing& d = *static_cast<Drawing*>(context);
        // A failed item is drawn again at the next repaint that finds it: its key is spoilt.
        if (!drawOne(d.state, d.paint, d.collected.items[i], d.collected.drawn[i].rect, d.logFailure, d.stage))
            d.collected.drawn[i].key = ~d.collected.drawn[i].key;
    }, &drawing);
    return !state->failing.empty();
}

bool HudItems::drawOne(State& state, CoverPaint& paint, const ItemRef& item, const Rect& at,
                       const FailureLog& logFailure, int& stage)
{
    // An item that throws (an image that cannot be drawn) is left out and
    // logged once while it keeps failing; the rest of the cover still repaints,
    // so the table keeps showing every change.
    try {
        stage = UpdateStage::ItemDraw;
        item->draw(paint.canvas(), at.x, at.y, at.width, at.height, 0);
        stage = UpdateStage::ItemOpacity;
        applyOpacity(paint.pixels(), paint.canvas().clip(), item->getTransparency());
        state.failing.erase(item.raw());
        return true;
    } catch (const std::exception& e) {
        noteFailure(state, item, e.what(), logFailure);
    } catch (...) {
        noteFailure(state, item, "", logFailure);
    }
    return false;
}

void HudItems::noteFailure(State& state, const ItemRef& item, const char* what, const FailureLog& logFailure)
{
    if (state.failing.insert(item.raw()).second)
        logFailure(item, *what ? what : "Unknown");
}
