/*
 * Pins down how a command line is taken apart: target first, then id, method and arguments, then
 * the typed fields inside an argument. Malformed numbers quietly become 0, whereas a missing
 * method separator makes parseCommand return false and a short rectangle throws. The last test
 * covers growToFit, which enlarges a table until an index fits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandDispatcher.h"
#include "app/CommandLine.h"
#include "core/Exception.h"

using namespace std::string_literals;

TEST(CommandLine, SplitsTargetAtTheFirstTab)
{
    // Without a tab the whole line is both target and rest, unlike a trailing tab, which gives an
    // empty rest.
    struct Case {
        std::string line, target, rest;
    } cases[] = {
        {"GSKH:Close", "GSKH:Close", "GSKH:Close"},
        {"GSKH:Base\t7", "GSKH:Base", "7"},
        {"GSKH:Directory\tC:\\a\tb", "GSKH:Directory", "C:\\a\tb"},
        {"\tx", "", "x"},
        {"GSKH:Base\t", "GSKH:Base", ""},
    };
    for (const Case& c : cases) {
        const LineParts parts = splitTarget(c.line);
        EXPECT_EQ(parts.target, c.target) << c.line;
        EXPECT_EQ(parts.rest, c.rest) << c.line;
    }
}

TEST(CommandLine, ParsesIdMethodAndArguments)
{
    // The tab after the id is required: "12" fails, "3\t" passes with an empty method. Tabs split
    // before quotes are looked at, so 'a\tb' becomes two fields that keep their single quotes. Ids
    // too large in either direction both become kIdLimit.
    struct Case {
        std::string rest;
        bool ok;
        int id;
        std::string method;
        std::vector<std::string> args;
    } cases[] = {
        {"12\tsetPosition\t'30,40'", true, 12, "setPosition", {"30,40"}},
        {"12\tsetPosition\t30", true, 12, "setPosition", {"30"}},
        {"3\tstop", true, 3, "stop", {}},
        {"3\t", true, 3, "", {}},
        {"3\tm\t\t", true, 3, "m", {"", ""}},
        {"3\tm\t'\t''\t'''", true, 3, "m", {"", "", "'"}},
        {"3\tm\t'a\tb'\t'a'b'", true, 3, "m", {"'a", "b'", "a'b"}},
        {"3\tm\t 'a' ", true, 3, "m", {" 'a' "}},
        {"x\tm", true, 0, "m", {}},
        {"99999999999\tm", true, kIdLimit, "m", {}},
        {"-99999999999\tm", true, kIdLimit, "m", {}},
        {" 000\tm", true, 0, "m", {}},
        {"-0\tm", true, 0, "m", {}},
        {" -4\tm", true, -4, "m", {}},
        {"12", false, 0, "", {}},
        {"", false, 0, "", {}},
    };
    for (const Case& c : cases) {
        ObjectCommand command;
        ASSERT_EQ(parseCommand(c.rest, command), c.ok) << c.rest;
        if (!c.ok)
            continue;
        EXPECT_EQ(command.id, c.id) << c.rest;
        EXPECT_EQ(command.method, c.method) << c.rest;
        std::vector<std::string> args(command.args.begin(), command.args.end());
        EXPECT_EQ(args, c.args) << c.rest;
    }
}

TEST(CommandLine, ReadsNumbersBooleansAndPairs)
{
    // Leading spaces and a sign are accepted, trailing characters are not, and 2147483648, one
    // past the int range, gives 0. The s suffix keeps the embedded NUL in the last field.
    struct IntCase {
        std::string field;
        int value;
    } ints[] = {
        {"42", 42},        {"-12", -12},        {"  +7", 7},          {"12a", 0},
        {"", 0},           {"0x10", 0},         {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483649", 0},  {"99999999999999999999", 0},
        {"1.5", 0},        {"7 ", 0},           {"\x01\xff", 0},      {"1\0"s + "2", 0},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(parseInt(c.field), c.value) << c.field;

    // A parsed value comes back raised by 1e-10, but a failure is exactly 0.0.
    EXPECT_DOUBLE_EQ(parseReal("2.5"), 2.5 + 1e-10);
    EXPECT_EQ(parseReal("2.5x"), 0.0);
    EXPECT_EQ(parseReal(""), 0.0);

    EXPECT_TRUE(parseBool("true"));
    for (const char* notTrue : {"True", "1", "true ", "", "yes"})
        EXPECT_FALSE(parseBool(notTrue)) << notTrue;

    // A single number fills both halves. In "1,2,3" the second half is "2,3", which is no number
    // and so gives 0.
    struct PairCase {
        std::string field;
        Point value;
    } pairs[] = {
        {"30,40", {30, 40}}, {"5", {5, 5}},   {"-3,x", {-3, 0}},
        {",9", {0, 9}},      {"1,2,3", {1, 0}}, {"", {0, 0}},
    };
    for (const PairCase& c : pairs)
        EXPECT_EQ(parsePair(c.field), c.value) << c.field;
}

TEST(CommandLine, RectangleNeedsFourParts)
{
    EXPECT_EQ(parseRect("1,2,300,400"), (Rect{1, 2, 300, 400}));
    EXPECT_EQ(parseRect("1,2,3,4,5,6"), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(parseRect("a,2,3,4"), (Rect{0, 2, 3, 4}));
    // Empty parts do not count: "1,,3,4" has three commas but only three parts.
    for (const char* tooShort : {"1,2,3", "", ",,,", "1,,3,4"})
        EXPECT_THROW(parseRect(tooShort), Exception) << tooShort;
}

TEST(CommandLine, TablesGrowByDoublingAndKeepTheirEntries)
{
    // The size doubles until the index fits: 5000 reaches 160000 for index 99999, and an empty
    // table starts at 1, so index 5 gives 8.
    struct Case {
        int size, index, grown;
    } cases[] = {
        {5000, 4999, 5000}, {5000, 5000, 10000}, {5000, 99999, 160000}, {50, 0, 50}, {0, 0, 1}, {0, 5, 8},
    };
    for (const Case& c : cases) {
        Array<int> table(c.size);
        if (c.size > 0)
            table.at(c.size - 1) = 7;
        growToFit(table, c.index);
        EXPECT_EQ(table.count(), c.grown) << c.size << " " << c.index;
        if (c.size > 0) {
            EXPECT_EQ(table.at(c.size - 1), 7);
        }
        // Added slots must read 0; if nothing grew, this is still the slot marked 7.
        EXPECT_EQ(table.at(c.grown - 1), c.grown > c.size ? 0 : 7);
    }
}
