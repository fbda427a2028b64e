#pragma once

#include <string>

// A font as the client describes it, in the numeric codes of its toolkit:
// family 70 default, 71 decorative, 72 roman, 73 script, 74 swiss, 75 modern,
// 76 teletype; style 90 normal, 93 italic, 94 slant; weight 90 normal,
// 91 light, 92 bold. Two fonts with the same six values are the same font.
struct Font {
    int pointSize = 8;
    int family = 70;
    int style = 90;
    int weight = 90;
    bool underline = false;
    std::string faceName;

    friend bool operator==(const Font&, const Font&) = default;
};
