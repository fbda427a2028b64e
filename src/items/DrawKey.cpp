/*
 * Breaks reals, text, fonts and bitmaps into 64-bit words for the running hash, where the order of
 * the adds counts.
 */
#include "items/DrawKey.h"

#include <cstring>

#include "platform/Image.h"

void DrawKey::add(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    addWord(bits);
}

void DrawKey::add(std::string_view text)
{
    // The length goes in first, since zero padding would make "a" and "a" plus a zero byte the
    // same word.
    addWord(text.size());
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        addWord(word);
    }
    uint64_t rest = 0;
    std::memcpy(&rest, text.data() + i, text.size() - i);
    addWord(rest);
}

void DrawKey::add(const Font& font)
{
    add(font.pointSize);
    add(font.family);
    add(font.style);
    add(font.weight);
    add(font.underline);
    add(std::string_view(font.faceName));
}

void DrawKey::add(const Bitmap& bitmap)
{
    addWord(reinterpret_cast<uintptr_t>(bitmap.image()));
    add(Size{bitmap.width(), bitmap.height()});
}
