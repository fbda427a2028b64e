/*
 * Cuts a tab-separated command line into target, id, method and arguments, and reads single fields
 * as numbers, colours, points, rectangles and lists. The cutting works on views, so the line's
 * text must outlive them. Unreadable numbers fall back to 0, whereas a list with too few values
 * throws from at().
 */
#include "app/CommandLine.h"

#include <climits>

#include "core/StringUtils.h"

LineParts splitTarget(std::string_view line)
{
    const size_t tab = line.find('\t');
    // Without a tab both halves are the whole line, so the rest is not empty.
    if (tab == std::string_view::npos)
        return {line, line};
    return {line.substr(0, tab), line.substr(tab + 1)};
}

namespace {

std::string_view stripQuotes(std::string_view field)
{
    if (field.empty() || field.front() != '\'' || field.back() != '\'')
        return field;
    // A lone quote is both first and last character; size() - 2 would wrap around for it.
    if (field.size() == 1)
        return {};
    return field.substr(1, field.size() - 2);
}

} // namespace

// Returns false, with command untouched, unless a tab follows the id. "7\tmove\t'a'\t" gives id 7,
// method "move" and two arguments, "a" and an empty one.
bool parseCommand(std::string_view rest, ObjectCommand& command)
{
    size_t tab = rest.find('\t');
    if (tab == std::string_view::npos)
        return false;
    command.id = parseId(rest.substr(0, tab));
    command.args.clear();
    std::string_view remaining = rest.substr(tab + 1);
    tab = remaining.find('\t');
    command.method = remaining.substr(0, tab);
    while (tab != std::string_view::npos) {
        remaining = remaining.substr(tab + 1);
        tab = remaining.find('\t');
        command.args.push_back(stripQuotes(remaining.substr(0, tab)));
    }
    return true;
}

int parseInt(std::string_view field)
{
    const long value = toLongOr(std::string(field), 10, 0);
    // long is 64 bits on some hosts: a value the client's 32-bit long could not
    // hold reads as out of range, never as a truncated id.
    if (value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

// Numbers too large for an int become kIdLimit, which "new" refuses, so they cannot land on entry
// 0.
int parseId(std::string_view field)
{
    const long value = toLongOr(std::string(field), 10, 0);
    if (value < INT_MIN || value > INT_MAX)
        return kIdLimit;
    if (value != 0)
        return static_cast<int>(value);
    // 0 is also what an overflowing number reads as: tell the two apart.
    size_t at = field.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos)
        return 0;
    if (field[at] == '+' || field[at] == '-')
        ++at;
    const std::string_view digits = field.substr(at);
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    // "000" stays 0, but a digit string with a nonzero digit that still read as 0 must have
    // overflowed.
    return allDigits && digits.find_first_not_of('0') != std::string_view::npos ? kIdLimit : 0;
}

double parseReal(std::string_view field) { return toDoubleOr(std::string(field), 0.0); }

bool parseBool(std::string_view field) { return field == "true"; }

Colour parseColour(std::string_view field) { return Colour{static_cast<uint32_t>(parseInt(field))}; }

Point parsePair(std::string_view field)
{
    const size_t comma = field.find(',');
    // A single number serves for both coordinates: "5" gives 5, 5.
    if (comma == std::string_view::npos) {
        const int both = parseInt(field);
        return {both, both};
    }
    return {parseInt(field.substr(0, comma)), parseInt(field.substr(comma + 1))};
}

Rect parseRect(std::string_view field)
{
    const Array<std::string> parts = splitByChars(std::string(field), ",");
    return {parseInt(parts.at(0)), parseInt(parts.at(1)), parseInt(parts.at(2)), parseInt(parts.at(3))};
}

Array<std::string> parseTextList(std::string_view field) { return splitByChars(std::string(field), ","); }

Array<ColourRange> parseColourRanges(std::string_view field)
{
    Array<ColourRange> ranges;
    for (const std::string& part : splitByChars(std::string(field), "|")) {
        const Array<std::string> values = splitByChars(part, ",");
        // Each part is lower bound, upper bound, colour: "0,10,255|10,20,128" gives two ranges,
        // the first from 0 to 10 with colour 255.
        ranges.add({parseReal(values.at(0)), parseReal(values.at(1)), parseInt(values.at(2))});
    }
    return ranges;
}
