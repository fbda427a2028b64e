#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Geometry.h"

// One top-level item of a cover as a repaint draws it: which item, the key of
// everything that decides its pixels (its own draw key and its transparency)
// and its rectangle in cover coordinates.
struct DrawnItem {
    const void* item = nullptr;
    uint64_t key = 0;
    Rect rect;
    friend bool operator==(const DrawnItem&, const DrawnItem&) = default;
};

// What a repaint has to do to bring the cover's window from what it last
// showed to the items as they are now.
struct RepaintPlan {
    // Nothing differs: no draw and no present.
    bool nothing = false;
    // The window's picture is not to be relied on (never shown, a new size or
    // scale, shown again after a hide, a failed present): all of it goes.
    bool whole = false;
    // Where the picture changes (clipped to the cover), each cleared before
    // the items over it are drawn again; empty when whole.
    std::vector<Rect> changed;
    // For each item now (in drawing order), whether it is drawn again.
    std::vector<bool> redraw;
    // The part of the window that is presented: the bounding box of changed,
    // or the whole cover.
    Rect presented;
};

// A cover's record of the picture its window shows: the top-level items as
// last presented, the cover's size and the DPI it was drawn for. Comparing
// the items' keys and rectangles with this record tells what changed without
// looking at a pixel.
class CoverPicture {
public:
    // items in drawing order (the first is drawn first, under the others).
    RepaintPlan plan(const std::vector<DrawnItem>& items, Size size, int dpi) const;
    // The window now shows these items.
    void presented(std::vector<DrawnItem> items, Size size, int dpi);
    // Nothing is known about what the window shows: the next plan is whole.
    void invalidate() { known_ = false; }
    bool isKnown() const { return known_; }

private:
    bool known_ = false;
    Size size_;
    int dpi_ = 0;
    std::vector<DrawnItem> items_;
};

// Whether two rectangles share a pixel (empty ones share none).
bool rectsTouch(const Rect& a, const Rect& b);
// The part of r inside bounds; width and height 0 when none.
Rect clipRect(const Rect& r, const Rect& bounds);
// The smallest rectangle holding both; an empty one adds nothing.
Rect unionRect(const Rect& a, const Rect& b);

class CoverPaint;

// Brings a kept painting surface to the picture of `items` that `plan` asks
// for, on behalf of the cover `painter`: clears what has to go (the plan's
// changed rectangles on the cover's own picture; everything the last painter
// left when that was another cover or the plan is whole), calls draw(i) for
// each item to draw, in order, with the canvas clipped to the item's
// rectangle, and records what the surface holds afterwards.
void paintPlan(CoverPaint& paint, uint32_t painter, Size size, const std::vector<DrawnItem>& items,
               const RepaintPlan& plan, void (*draw)(void* context, size_t index), void* context);
