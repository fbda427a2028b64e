#pragma once

#include <cstdint>

// A view of a 32-bit BGRA pixel buffer that someone else owns (a DIB section,
// a test buffer). Rows may be stored bottom-up, as in a DIB with a positive
// height: picture row r then lives at memory row height - 1 - r.
struct PixelView {
    uint32_t* base = nullptr;
    int width = 0;
    int height = 0;
    bool bottomUp = false;

    uint32_t* row(int r) const { return base + static_cast<long>(bottomUp ? height - 1 - r : r) * width; }
    uint32_t& at(int x, int y) const { return row(y)[x]; }
};
