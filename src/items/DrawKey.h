#pragma once

#include <cstdint>
#include <string_view>

#include "core/Geometry.h"
#include "platform/Font.h"

class Bitmap;

// What decides an item's pixels, folded into one number: two items (or one
// item at two moments) with the same key draw the same pixels in the same
// rectangle. Cheap next to drawing: a repaint asks every item for it to find
// out which ones changed, instead of comparing pictures.
class DrawKey {
public:
    void addWord(uint64_t value)
    {
        // A full 64-bit mix per value: neighbouring inputs (a colour one step
        // away, a digit swapped) land far apart.
        uint64_t h = (hash_ ^ value) + 0x9e3779b97f4a7c15ULL;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
        hash_ = h ^ (h >> 31);
    }
    void add(int value) { addWord(static_cast<uint32_t>(value)); }
    void add(bool value) { addWord(value ? 1 : 2); }
    void add(double value);
    void add(std::string_view text);
    void add(Colour colour) { addWord(uint64_t{colour.value} | uint64_t{1} << 40); }
    void add(Size size)
    {
        addWord(uint64_t{static_cast<uint32_t>(size.width)} << 32 | static_cast<uint32_t>(size.height));
    }
    void add(Point point) { add(Size{point.x, point.y}); }
    void add(const Rect& rect)
    {
        add(Point{rect.x, rect.y});
        add(Size{rect.width, rect.height});
    }
    void add(const Font& font);
    // A bitmap by the pixels it shares: the same decoded image, the same
    // picture. Sound only while the bitmap lives: an item keys the bitmaps it
    // holds, so that no other image can be made at the same place meanwhile.
    void add(const Bitmap& bitmap);

    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ULL;
};
