#pragma once

#include <cstdint>

// The core's own value types; the Win32 layer converts them to POINT, SIZE,
// RECT, COLORREF and HWND at its boundary.

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }   // one past the last column
    int bottom() const { return y + height; } // one past the last row
    bool contains(Point p) const
    {
        return p.x >= x && p.x < int64_t(x) + width && p.y >= y && p.y < int64_t(y) + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as the client sends it: lowest byte red, then green, then blue.
struct Colour {
    uint32_t value = 0;

    static Colour fromRgb(uint8_t r, uint8_t g, uint8_t b) { return Colour{uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16}; }
    uint8_t red() const { return uint8_t(value & 0xFF); }
    uint8_t green() const { return uint8_t((value >> 8) & 0xFF); }
    uint8_t blue() const { return uint8_t((value >> 16) & 0xFF); }
    friend bool operator==(const Colour&, const Colour&) = default;
};

// A sum or product worked out in 64 bits, held inside int's range instead of
// wrapping round: client numbers reach coordinates unchecked.
inline int clampToInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}

// A window of the operating system, as an opaque number (an HWND on Windows).
using WindowHandle = uintptr_t;
