#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Array.h"
#include "core/Geometry.h"
#include "items/ColourRange.h"

// The fields of one command line. Every view points into the batch text, which
// outlives the line's execution.

// The text before the first tab, and the text after it; a line without a tab
// is both its own target and its own rest.
struct LineParts {
    std::string_view target;
    std::string_view rest;
};
LineParts splitTarget(std::string_view line);

struct ObjectCommand {
    int id = 0;
    std::string_view method;
    // Each argument with one pair of enclosing single quotes removed.
    std::vector<std::string_view> args;
};

// Ids at or above this bound are refused: "new" grows a table by doubling
// until the id fits, and an unbounded id would exhaust memory.
constexpr int kIdLimit = 1000000;

// Splits "id TAB method [TAB arg]..." into command. False, with command left
// unspecified, when rest holds no tab at all.
bool parseCommand(std::string_view rest, ObjectCommand& command);

// A decimal integer under strtol rules; anything else (and any value outside
// 32 bits, as on the 32-bit client) reads as 0.
int parseInt(std::string_view field);
// An id reads as an integer does, except that a number too large for 32 bits
// (of either sign) reads as kIdLimit, so that it is refused instead of reading as 0.
int parseId(std::string_view field);
// A real under strtod rules, nudged up by 1e-10; anything else reads as 0.
double parseReal(std::string_view field);
// Only the exact text "true" is true.
bool parseBool(std::string_view field);
Colour parseColour(std::string_view field);

// "a,b" as two integers; without a comma both come from the whole field.
Point parsePair(std::string_view field);
// "a,b,c,d" as x, y, width, height; fewer than four parts throw the array error.
Rect parseRect(std::string_view field);
// The non-empty comma-separated pieces, as texts.
Array<std::string> parseTextList(std::string_view field);
// "lo,hi,colour|lo,hi,colour|..."; a part with fewer than three fields throws the array error.
Array<ColourRange> parseColourRanges(std::string_view field);
