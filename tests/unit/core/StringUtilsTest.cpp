/*
 * Pins down the edge cases of the string helpers with tables: a row holds an input and the exact
 * result, and a loop compares them and prints the input on failure. Rows cover ordinary values as
 * well as empty, malformed and out-of-range input, where many helpers answer with -1 or the
 * caller's fallback. Two small converters turn Array and ByteBuffer into standard vectors, so that
 * results can be compared with literal lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringUtils.h"

namespace {

std::vector<std::string> toVector(const Array<std::string>& pieces)
{
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::vector<int> bytesOf(const ByteBuffer& buffer)
{
    std::vector<int> bytes;
    for (int i = 0; i < buffer.size(); ++i)
        bytes.push_back(buffer.data()[i]);
    return bytes;
}

} // namespace

TEST(StringUtils, FindFromAndFindLastBefore)
{
    struct Case {
        const char* text;
        const char* sub;
        int start;
        int expected;
    };
    const Case fromCases[] = {
        {"abcabc", "bc", 0, 1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 5, -1},
        {"abcabc", "bc", -7, 1},      // negative start counts from the beginning
        {"abcabc", "", 3, 3},         // empty sub matches where the search starts
        {"abcabc", "", 6, 6},         // ... also at the very end
        {"abcabc", "", 7, -1},        // ... but not past it
        {"abc", "abcd", 0, -1},
        {"", "a", 0, -1},
        {"", "", 0, 0},
    };
    for (const Case& c : fromCases)
        EXPECT_EQ(findFrom(c.text, c.sub, c.start), c.expected) << c.text << " / " << c.sub << " from " << c.start;

    // Here the start field carries the end limit, and -1 stands for the whole text. In "a;b;c" the
    // separators are at 1 and 3: the one at 3 ends at 4, so a limit of 3 rules it out and gives 1.
    // Unlike findFrom, an empty sub finds nothing.
    const Case lastCases[] = {
        {"a;b;c", ";", -1, 3},
        {"a;b;c", ";", 3, 1},         // the match must end at or before end
        {"a;b;c", ";", 4, 3},
        {"a;b;c", ";", 99, 3},        // end past the text means the whole text
        {"a;b;c", ";", -5, -1},       // other negatives mean 0
        {"a;b;c", ";", 1, -1},
        {"abab", "ab", -1, 2},
        {"abab", "ab", 3, 0},
        {"", ";", -1, -1},
        {"abc", "", -1, -1},
        {"ab", "abc", -1, -1},
    };
    for (const Case& c : lastCases)
        EXPECT_EQ(findLastBefore(c.text, c.sub, c.start), c.expected) << c.text << " / " << c.sub << " end " << c.start;
}

TEST(StringUtils, ReplaceAllScansLeftToRightWithoutRescanning)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    // "aaaa" has two separate matches of "aa", each giving "a"; scanning the result again would
    // shrink it to "a".
    const Case cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aaa", "a", "aa", "aaaaaa"},   // replaced parts are not scanned again
        {"aaaa", "aa", "a", "aa"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},        // an empty pattern changes nothing
        {"", "a", "b", ""},
        {"\\n\\n", "\\n", "\n", "\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(StringUtils, ToLongOrAcceptsOnlyWholeIntegersInRange)
{
    struct Case {
        std::string text;
        int base;
        long expected;
    };
    // -99 is the fallback the loop passes in, so it marks each refused text. The literal with the
    // zero byte is written in two parts because "\03" would read as one octal escape.
    const Case cases[] = {
        {"-12", 10, -12},
        {"42", 10, 42},
        {"+7", 10, 7},
        {"ff", 16, 255},
        {"0x1F", 16, 31},
        {"777", 8, 511},
        {"12a", 10, -99},
        {"", 10, -99},
        {" ", 10, -99},
        {"-", 10, -99},
        {"1.5", 10, -99},
        {"99999999999999999999999", 10, -99},
        {std::string("12\0" "3", 4), 10, -99},   // a zero byte does not end the text early
        {"12", 1, -99},                           // no such base
    };
    for (const Case& c : cases)
        EXPECT_EQ(toLongOr(c.text, c.base, -99), c.expected) << c.text << " base " << c.base;
}

TEST(StringUtils, ToDoubleOrAddsTheNudgeOrKeepsTheFallback)
{
    // A parsed value comes back with 1e-10 added, also when negative, so -3 moves towards zero.
    EXPECT_DOUBLE_EQ(toDoubleOr("2.5", 0), 2.5000000001);
    EXPECT_DOUBLE_EQ(toDoubleOr("-3", 0), -3 + 1e-10);
    EXPECT_DOUBLE_EQ(toDoubleOr("1e3", 0), 1000.0000000001);
    EXPECT_DOUBLE_EQ(toDoubleOr("0", 0), 1e-10);

    // The fallback comes back exactly as passed, without the 1e-10. "1e999" is out of range for a
    // double, and "nan" and "inf" are refused although the C library's strtod would read them.
    const std::string rejected[] = {"2.5x", "", "x", ".", "1e999", "nan", "inf", std::string("1\0" "2", 3)};
    for (const std::string& text : rejected)
        EXPECT_EQ(toDoubleOr(text, 7), 7) << text;
}

TEST(StringUtils, FormatNumberRoundsGroupsAndSigns)
{
    struct Case {
        double value;
        int decimals;
        bool grouping;
        const char* expected;
    };
    // Both -0.0004 and -0.004 round to zero at two decimals, so the sign depends on the value
    // before rounding. With 1234567890123 the commas go in from the right, three digits at a time,
    // and stop after three, which leaves 1234 in front. 2.5 lies exactly halfway and goes to the
    // even 2.
    const Case cases[] = {
        {0, 2, true, "0.00"},
        {0.0004, 2, true, "0.00"},
        {-0.0004, 2, true, "0.00"},            // inside the zero band: no sign
        {-0.004, 2, true, "-0.00"},            // outside it the sign stays
        {123, 0, true, "123"},
        {1234, 0, true, "1,234"},
        {1234.5, 2, true, "1,234.50"},
        {-1234.5, 2, true, "-1,234.50"},
        {1234567.891, 2, true, "1,234,567.89"},
        {1234567.891, 2, false, "1234567.89"},
        {123456, 1, true, "123,456.0"},
        {1234567890, 0, true, "1,234,567,890"},
        {1234567890123.0, 0, true, "1234,567,890,123"},   // at most three commas
        {-1234567890123.0, 0, true, "-1234,567,890,123"},
        {2.5, 0, false, "2"},                             // the C library's rounding
        {1.005, -3, true, "1"},                           // negative decimals mean none
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.decimals, c.grouping), c.expected) << c.value << " decimals " << c.decimals;
}

TEST(StringUtils, FormatCurrencyPutsTheSignBeforeTheDollar)
{
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {1234567.5, "$1,234,567.50"},
        {-1234567.5, "-$1,234,567.50"},
        {-0.0004, "$0.00"},
        {-0.004, "-$0.00"},
        {12.346, "$12.35"},
        {0, "$0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatCurrency(c.value, 2, true), c.expected) << c.value;
    EXPECT_EQ(formatCurrency(-1500, 0, false), "-$1500");
}

TEST(StringUtils, Base64DecodeFollowsTheStandardAndItsFallbacks)
{
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // In "TWFuTW" the last group is read as "TWAA": the 6-bit values 19, 22, 0, 0 give 0x4D, 0x60,
    // 0, and the filled bytes stay in the result. In "AA=A" the "=" counts as 63, so the bits give
    // 0x00, 0x0F, 0xC0; the middle byte is dropped and the third, with two bits of the 63 in it,
    // stays.
    const Case cases[] = {
        {"", {}},
        {"TWFu", {'M', 'a', 'n'}},
        {"TWE=", {'M', 'a'}},
        {"TQ==", {'M'}},
        {"TW\r\nFu", {'M', 'a', 'n'}},            // CR and LF anywhere are ignored
        {"\nT\rW\nE\r=\n", {'M', 'a'}},
        {"TWFuTW", {'M', 'a', 'n', 'M', 0x60, 0}},  // a short group is filled with "A"
        {"////", {255, 255, 255}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},
        {"*?!~", {255, 255, 255}},                  // outside the alphabet counts as 63
        {"AA=A", {0, 0xC0}},                        // "=" third drops only the second byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(base64Decode(c.text)), c.expected) << c.text;

    const ByteBuffer text = base64Decode("R2xpbW1lcg==");
    EXPECT_EQ(text.toString(false), "Glimmer");
}

TEST(StringUtils, SplitByCharsDropsEmptyPieces)
{
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {";;a;;b;", ";", {"a", "b"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"abc", ";", {"abc"}},
        {"", ";", {}},
        {";;;", ";", {}},
        {"a b", "", {"a b"}},
    };
    for (const Case& c : cases) {
        const Array<std::string> pieces = splitByChars(c.text, c.delimiters);
        EXPECT_EQ(toVector(pieces), c.expected) << c.text;
        // The array must be allocated for the exact number of pieces, with no spare room.
        EXPECT_EQ(pieces.capacity(), pieces.count()) << c.text;
    }
}

TEST(StringUtils, BracketTokenizerProtectsBracketedSeparators)
{
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> expected;
    };

    BracketTokenizer quotes;
    // The last argument, 1, makes the pair opaque: until the close, nothing inside counts as an
    // open. With the same mark on both sides, the second quote must close and not open a deeper
    // level.
    quotes.addBracketPair("\"", "\"", 1);
    const Case quoteCases[] = {
        {"a;\"b;c\";d", ";", {"a", "\"b;c\"", "d"}},
        {";;a;;", ";", {"a"}},
        {"", ";", {}},
        {"a;\"b;c", ";", {"a", "\"b;c"}},                 // an unmatched open protects the rest
        {"x:\"1:2\":y", ":", {"x", "\"1:2\"", "y"}},
        {"\"a\"\"b\";c", ";", {"\"a\"\"b\"", "c"}},
    };
    for (const Case& c : quoteCases)
        EXPECT_EQ(toVector(quotes.tokenize(c.text, c.separators)), c.expected) << c.text;

    // Nesting: a transparent pair lets inner opens count; an opaque one hides them.
    BracketTokenizer nested;
    nested.addBracketPair("(", ")", 0);
    nested.addBracketPair("[", "]", 1);
    nested.addBracketPair("{{", "}}", 0);
    // In "(a,[b)],c),d" the "[" hides the first ")", so the "(" stays open past the "]" and the
    // comma before c is still protected; the last ")" ends it, and the comma before d splits.
    const Case nestedCases[] = {
        {"a,(b,(c,d),e),f", ",", {"a", "(b,(c,d),e)", "f"}},
        {"[a,(b],c", ",", {"[a,(b]", "c"}},               // "(" inside the opaque pair is not an open
        {"(a,[b)],c),d", ",", {"(a,[b)],c)", "d"}},       // ")" inside the opaque pair closes nothing
        {"{{a,b}},c", ",", {"{{a,b}}", "c"}},
        {"((((((((a,b)))))))),c", ",", {"((((((((a,b))))))))", "c"}},  // deeper than the initial stack
    };
    for (const Case& c : nestedCases)
        EXPECT_EQ(toVector(nested.tokenize(c.text, c.separators)), c.expected) << c.text;

    // Without pairs a quote is an ordinary character, so the text splits at both separators.
    BracketTokenizer none;
    EXPECT_EQ(toVector(none.tokenize("a;\"b;c\"", ";")), (std::vector<std::string>{"a", "\"b", "c\""}));
}

TEST(StringUtils, CardCodes)
{
    struct Case {
        const char* code;
        int rank;
        int suit;
    };
    // The first character gives the rank, 0 for 2 up to 12 for A, and the second gives the suit, 0
    // to 3 for c, d, h, s. Each is looked up alone, so one can be -1 while the other is valid; in
    // "10h" both fail and the h plays no part.
    const Case cases[] = {
        {"2c", 0, 0}, {"9d", 7, 1}, {"Td", 8, 1}, {"Jh", 9, 2}, {"Qs", 10, 3}, {"Kc", 11, 0}, {"Ah", 12, 2},
        {"10h", -1, -1},  // "1" is no rank and "0" no suit
        {"A", 12, -1},
        {"", -1, -1},
        {"ah", -1, 2},    // ranks are upper case only
        {"AH", 12, -1},   // suits are lower case only
        {"1s", -1, 3},
        {"Xx", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cardRankIndex(c.code), c.rank) << c.code;
        EXPECT_EQ(cardSuitIndex(c.code), c.suit) << c.code;
    }
}
