/*
 * Turns pointer positions into item hits and into drag and drop positions, and works out tooltip
 * lines, size, place and timing. Hit testing and dragging both go through scaleLayoutPoint, in
 * opposite directions: layout to client to find an item, client to layout to move it. Nothing is
 * remembered between calls.
 */
#include "overlay/PointerGeometry.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "overlay/CoverPixels.h"

Rect itemClientRect(const TableItemServer& item, Size client, Size reference)
{
    const Point at = scaleLayoutPoint(item.getPosition(), client, reference, false);
    const Size size = item.getSize();
    return {at.x, at.y, size.width, size.height};
}

ItemHit hitTestItems(const Array<ItemRef>& items, Point p, Size client, Size reference)
{
    for (int i = items.count() - 1; i >= 0; --i) {
        const ItemRef& item = items.begin()[i];
        if (!item || !item->isVisible())
            continue;
        const Rect rect = itemClientRect(*item, client, reference);
        if (rect.contains(p))
            return {i, {p.x - rect.x, p.y - rect.y}, rect};
    }
    return {};
}

Point dragLayoutPosition(Point pointer, Point grabOffset, Size client, Size reference)
{
    // The grab offset comes off before scaling, while both points are still in client pixels.
    return scaleLayoutPoint({pointer.x - grabOffset.x, pointer.y - grabOffset.y}, client, reference, true);
}

namespace {
// One axis of the drop correction: start and length of the item, the cover's
// length and the margin (the cover starts at -margin in client coordinates).
// Worked out in 64 bits: a client's item may be as long as an int.
int correctAxis(int start, int length, int coverLength, int margin)
{
    const int64_t coverEnd = int64_t{coverLength} - margin;
    int64_t corrected = start;
    // With cover length 800 and margin 10 the cover spans -10 to 790. An item of length 100 at
    // -120 ends at -20, before -5, and moves to -10; one at 786 starts past 785 and moves to 690.
    if (int64_t{start} + length < -int64_t{margin} + 5)
        corrected = -int64_t{margin};
    else if (start > coverEnd - 5)
        corrected = coverEnd - length;
    return static_cast<int>(std::clamp<int64_t>(corrected, INT_MIN, INT_MAX));
}
} // namespace

Point dropCorrection(const Rect& rect, Size cover, Point margin)
{
    return {correctAxis(rect.x, rect.width, cover.width, margin.x),
            correctAxis(rect.y, rect.height, cover.height, margin.y)};
}

std::vector<std::string> tooltipLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        // The end of the text counts as a separator, so the last piece is kept: "a\r\nb" gives
        // "a", an empty piece that is dropped, then "b".
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Size tooltipSize(const std::vector<Size>& lineExtents)
{
    Size total;
    for (const Size& line : lineExtents) {
        total.width = std::max(total.width, line.width);
        total.height += line.height;
    }
    return {total.width + 5, total.height + 5};
}

int tooltipTop(int pointerY, int cursorHeight) { return static_cast<int>(pointerY + 0.75 * cursorHeight); }

// Unsigned subtraction survives the tick count's wrap: noted 0xFFFFFF00 and now 0x300 are 1024 ms
// apart, so the tip is due.
bool popupTipDue(uint32_t now, uint32_t noted) { return noted != 0 && now - noted > 1000; }

bool pointerMovedAway(Point now, Point noted)
{
    return std::abs(now.x - noted.x) > 3 && std::abs(now.y - noted.y) > 3;
}
