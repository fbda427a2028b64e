#pragma once

#include <cstdint>

// A value range with the colour that a text item's number takes inside it
// (low and high both included). The colour is in the client's integer form:
// lowest byte red, then green, then blue.
struct ColourRange {
    double low = 0;
    double high = 0;
    int32_t colour = 0;
};
