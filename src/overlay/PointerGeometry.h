#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Geometry.h"
#include "items/TableItemServer.h"

// The arithmetic of pointer input, kept apart from windows and locks so that
// it is checked case by case natively.

// The item under a point of the table's client area.
struct ItemHit {
    int index = -1;  // -1: no visible item is under the point
    Point relative;  // the point relative to the item's top-left corner
    Rect rect;       // the item's rectangle in client coordinates
};

// The item's rectangle in the table's client coordinates: its layout position
// scaled to the client size, its own (unscaled) size.
Rect itemClientRect(const TableItemServer& item, Size client, Size reference);

// The first visible item whose rectangle holds p, searched in drawing order
// (from the last index down to 0), as the cover draws them.
ItemHit hitTestItems(const Array<ItemRef>& items, Point p, Size client, Size reference);

// Where a dragged item goes: the pointer minus the grab offset, in layout coordinates.
Point dragLayoutPosition(Point pointer, Point grabOffset, Size client, Size reference);

// The client top-left of an item dropped at rect, pulled back whole onto the
// cover when less than 5 pixels of it were left on the cover, against the
// edge it left by. cover is the cover's window size; margin how far the cover
// extends beyond the client area.
Point dropCorrection(const Rect& rect, Size cover, Point margin);

// The pieces a tooltip text shows, one per line: split at every CR and LF, empty pieces dropped.
std::vector<std::string> tooltipLines(const std::string& text);

// The tooltip window's size for lines of the given extents: the widest line
// and the lines' total height, each plus 5 pixels of frame and padding.
Size tooltipSize(const std::vector<Size>& lineExtents);

// The tooltip opens below the pointer: three quarters of the cursor's height lower.
int tooltipTop(int pointerY, int cursorHeight);

// Whether a popup's pending sub-item tooltip has waited long enough: more than
// a second since it was noted (0: none pending).
bool popupTipDue(uint32_t now, uint32_t noted);

// Whether the pointer left the point where a popup's tooltip was noted: more
// than 3 pixels away on both axes.
bool pointerMovedAway(Point now, Point noted);
