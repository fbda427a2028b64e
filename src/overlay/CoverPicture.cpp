#include "overlay/CoverPicture.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/Canvas.h"
#include "platform/OverlayPlatform.h"

bool rectsTouch(const Rect& a, const Rect& b)
{
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return false;
    return int64_t(a.x) < int64_t(b.x) + b.width && int64_t(b.x) < int64_t(a.x) + a.width &&
           int64_t(a.y) < int64_t(b.y) + b.height && int64_t(b.y) < int64_t(a.y) + a.height;
}

Rect clipRect(const Rect& r, const Rect& bounds)
{
    // In 64 bits: an item's rectangle is the client's and may reach int's end.
    const int64_t left = std::max<int64_t>(r.x, bounds.x);
    const int64_t top = std::max<int64_t>(r.y, bounds.y);
    const int64_t right = std::min<int64_t>(int64_t(r.x) + r.width, int64_t(bounds.x) + bounds.width);
    const int64_t bottom = std::min<int64_t>(int64_t(r.y) + r.height, int64_t(bounds.y) + bounds.height);
    if (left >= right || top >= bottom)
        return Rect{static_cast<int>(left), static_cast<int>(top), 0, 0};
    return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top)};
}

Rect unionRect(const Rect& a, const Rect& b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    return Rect{left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

namespace {

void addChanged(std::vector<Rect>& changed, const Rect& rect, const Rect& cover)
{
    const Rect inside = clipRect(rect, cover);
    if (inside.width > 0 && inside.height > 0)
        changed.push_back(inside);
}

bool touchesAny(const Rect& rect, const std::vector<Rect>& rects)
{
    for (const Rect& r : rects)
        if (rectsTouch(rect, r))
            return true;
    return false;
}

} // namespace

RepaintPlan CoverPicture::plan(const std::vector<DrawnItem>& items, Size size, int dpi) const
{
    RepaintPlan plan;
    const Rect cover{0, 0, size.width, size.height};
    plan.redraw.assign(items.size(), false);
    const auto whole = [&] {
        plan.whole = true;
        plan.changed.clear();
        plan.redraw.assign(items.size(), true);
        plan.presented = cover;
        return plan;
    };
    if (!known_ || size != size_ || dpi != dpi_)
        return whole();

    std::unordered_map<const void*, size_t> before;
    before.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i)
        if (!before.emplace(items_[i].item, i).second)
            return whole(); // one item twice: which is which cannot be told
    std::vector<bool> stays(items_.size(), false);
    size_t lastBefore = 0;
    bool first = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto found = before.find(items[i].item);
        if (found == before.end()) {
            addChanged(plan.changed, items[i].rect, cover);
            plan.redraw[i] = true;
            continue;
        }
        const size_t was = found->second;
        // Items that changed places in the drawing order overlap differently:
        // rare enough (a new stacking) to draw everything again.
        if (stays[was] || (!first && was < lastBefore))
            return whole();
        stays[was] = true;
        first = false;
        lastBefore = was;
        const DrawnItem& old = items_[was];
        if (old.key != items[i].key || old.rect != items[i].rect) {
            addChanged(plan.changed, old.rect, cover);
            addChanged(plan.changed, items[i].rect, cover);
            plan.redraw[i] = true;
        }
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (!stays[i])
            addChanged(plan.changed, items_[i].rect, cover);

    if (plan.changed.empty()) {
        plan.nothing = true;
        plan.redraw.assign(items.size(), false);
        return plan;
    }
    // An item drawn again is drawn whole (its opacity pass and its blends
    // over what lies under it must not run twice on a pixel), so its whole
    // rectangle is cleared too, and so is drawn whatever else touches it.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < items.size(); ++i) {
            if (plan.redraw[i] || !touchesAny(items[i].rect, plan.changed))
                continue;
            plan.redraw[i] = true;
            addChanged(plan.changed, items[i].rect, cover);
            grew = true;
        }
    }
    for (const Rect& r : plan.changed)
        plan.presented = unionRect(plan.presented, r);
    return plan;
}

void CoverPicture::presented(std::vector<DrawnItem> items, Size size, int dpi)
{
    items_ = std::move(items);
    size_ = size;
    dpi_ = dpi;
    known_ = true;
}

namespace {

void clearRect(const PixelView& pixels, const Rect& rect)
{
    const Rect inside = clipRect(rect, Rect{0, 0, pixels.width, pixels.height});
    for (int y = inside.y; y < inside.bottom(); ++y)
        std::memset(pixels.row(y) + inside.x, 0, static_cast<size_t>(inside.width) * sizeof(uint32_t));
}

// Takes the canvas's clip off however the drawing ends: the canvas outlives the repaint.
struct ClipReset {
    Canvas& canvas;
    ~ClipReset() { canvas.clearClip(); }
};

} // namespace

void paintPlan(CoverPaint& paint, uint32_t painter, Size size, const std::vector<DrawnItem>& items,
               const RepaintPlan& plan, void (*draw)(void* context, size_t index), void* context)
{
    const PixelView pixels = paint.pixels();
    Canvas& canvas = paint.canvas();
    SurfaceRecord& record = paint.record();
    const bool onOwnPicture = record.state == SurfaceRecord::State::Painted && record.painter == painter;
    const bool drawAll = plan.whole || !onOwnPicture;
    if (record.state == SurfaceRecord::State::Unknown)
        clearRect(pixels, Rect{0, 0, pixels.width, pixels.height});
    else if (drawAll)
        for (const Rect& r : record.drawn)
            clearRect(pixels, r);
    else
        for (const Rect& r : plan.changed)
            clearRect(pixels, r);
    // Until the last item is drawn, a throw leaves the surface for the next repaint to clear.
    record.state = SurfaceRecord::State::Unknown;

    const Rect cover = clipRect(Rect{0, 0, size.width, size.height}, Rect{0, 0, pixels.width, pixels.height});
    std::vector<Rect> drawn;
    drawn.reserve(items.size());
    {
        const ClipReset reset{canvas};
        for (size_t i = 0; i < items.size(); ++i) {
            const Rect inside = clipRect(items[i].rect, cover);
            if (inside.width <= 0 || inside.height <= 0)
                continue;
            drawn.push_back(inside);
            if (!drawAll && !plan.redraw[i])
                continue;
            canvas.setClip(inside);
            // Every item starts from the same text colour, whatever was drawn before it.
            canvas.setTextColour(Colour{0});
            draw(context, i);
        }
    }
    record.painter = painter;
    record.drawn = std::move(drawn);
    record.state = SurfaceRecord::State::Painted;
}
