/*
 * Searches, splits, parses and formats text, keeping no state between calls apart from the bracket
 * pairs a tokenizer holds. The number parsers accept a text only when the conversion consumes all
 * of it. Currency formatting builds on number formatting and only moves the sign in front of the
 * dollar mark. The two splitters leave out empty pieces, and only the tokenizer respects nesting.
 */
#include "core/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/Format.h"

namespace {

// An occurrence that would run past the end is refused. An empty sub matches at every position.
bool occursAt(const std::string& text, size_t position, const std::string& sub)
{
    return position + sub.size() <= text.size() && text.compare(position, sub.size(), sub) == 0;
}

} // namespace

int findFrom(const std::string& text, const std::string& sub, int start)
{
    const size_t from = static_cast<size_t>(std::max(start, 0));
    if (from > text.size())
        return -1;
    const size_t found = text.find(sub, from);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

// The end bounds the whole match, not its start. For "abcabc", "abc" and end 5, the search starts
// back from 5 - 3 = 2 and finds 0; with end -1 it starts from 3 and finds 3. Other negative ends
// count as 0 and find nothing.
int findLastBefore(const std::string& text, const std::string& sub, int end)
{
    if (text.empty() || sub.empty())
        return -1;
    const int length = static_cast<int>(text.size());
    int limit = end;
    if (limit == -1 || limit > length)
        limit = length;
    else if (limit < 0)
        limit = 0;
    const int subLength = static_cast<int>(sub.size());
    if (subLength > limit)
        return -1;
    const size_t found = text.rfind(sub, static_cast<size_t>(limit - subLength));
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

// Text put in by a replacement is not searched again, so a to that contains from cannot loop.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern would match between every pair of characters forever.
    if (from.empty())
        return text;
    std::string result;
    size_t position = 0;
    for (;;) {
        const size_t found = text.find(from, position);
        if (found == std::string::npos)
            break;
        result.append(text, position, found - position);
        result += to;
        position = found + from.size();
    }
    result.append(text, position, std::string::npos);
    return result;
}

long toLongOr(const std::string& text, int base, long fallback)
{
    if (text.empty())
        return fallback;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so an old error must be cleared before the call.
    errno = 0;
    const long value = std::strtol(begin, &end, base);
    // An embedded zero byte stops strtol early, so "the end reached" is measured
    // against the whole text, not the C string.
    if (errno != 0 || end == begin || end != begin + text.size())
        return fallback;
    return value;
}

double toDoubleOr(const std::string& text, double fallback)
{
    if (text.empty())
        return fallback;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // "nan" and "inf" are no numbers the client sends; a NaN would also poison
    // every later comparison against colour ranges.
    if (errno == ERANGE || end == begin || end != begin + text.size() || !std::isfinite(value))
        return fallback;
    return value + 1e-10;
}

std::string formatNumber(double value, int decimals, bool grouping)
{
    // Values this close to zero lose their sign here, so -0.0004 does not print as a negative
    // zero.
    if (value > -0.001 && value < 0.001)
        value = 0;
    if (decimals < 0)
        decimals = 0;
    std::string text = formatText("%.*f", decimals, value);
    const bool negative = value < 0;
    // The sign comes off before grouping, so the length counts only digits and the decimal part;
    // it goes back on last.
    if (negative && !text.empty() && text[0] == '-')
        text.erase(0, 1);
    if (grouping) {
        // k is the width of the decimal point and decimals. Each comma's place is counted from the
        // end, so the highest goes in first without shifting the lower ones. "1234567.50" has k 3
        // and length 10: step 9 is skipped, step 6 inserts at 1, and step 3, now with length 11,
        // inserts at 5, giving "1,234,567.50".
        const int k = decimals > 0 ? decimals + 1 : 0;
        for (int step : {9, 6, 3}) {
            const int length = static_cast<int>(text.size());
            if (length > k + step)
                text.insert(static_cast<size_t>(length - k - step), 1, ',');
        }
    }
    if (negative)
        text.insert(0, 1, '-');
    return text;
}

std::string formatCurrency(double value, int decimals, bool grouping)
{
    const std::string number = formatNumber(value, decimals, grouping);
    if (!number.empty() && number[0] == '-')
        return "-$" + number.substr(1);
    return "$" + number;
}

namespace {

// The slash and any character outside the alphabet, '=' included, give 63. The decoder therefore
// has to test for '=' itself.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    return 63;
}

} // namespace

ByteBuffer base64Decode(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n')
            clean += c;
    }
    // Fills the last group to four characters, since the loop below reads four at a time; 'A' adds
    // six zero bits.
    while (clean.size() % 4 != 0)
        clean += 'A';

    std::string bytes;
    bytes.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const int s1 = base64Value(clean[i]);
        const int s2 = base64Value(clean[i + 1]);
        const int s3 = base64Value(clean[i + 2]);
        const int s4 = base64Value(clean[i + 3]);
        // Four 6-bit values make three bytes. "TWE=" gives 19, 22, 4 and 63: the first byte is 76
        // + 1 = 77, the second (352 + 1) & 255 = 97, and the '=' suppresses the third, leaving
        // "Ma".
        bytes += static_cast<char>((s1 << 2 | s2 >> 4) & 255);
        if (clean[i + 2] != '=')
            bytes += static_cast<char>((s2 << 4 | s3 >> 2) & 255);
        if (clean[i + 3] != '=')
            bytes += static_cast<char>((s3 << 6 | s4) & 255);
    }
    return ByteBuffer(std::string_view(bytes));
}

// A run of delimiters counts as one, so ",a,,b" split at "," gives "a" and "b".
Array<std::string> splitByChars(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t begin = text.find_first_not_of(delimiters, start);
        if (begin == std::string::npos)
            break;
        size_t end = text.find_first_of(delimiters, begin);
        if (end == std::string::npos)
            end = text.size();
        pieces.push_back(text.substr(begin, end - begin));
        start = end;
    }
    Array<std::string> result(static_cast<int>(pieces.size()), static_cast<int>(pieces.size()));
    for (int i = 0; i < result.count(); ++i)
        result.at(i) = std::move(pieces[static_cast<size_t>(i)]);
    return result;
}

void BracketTokenizer::addBracketPair(const std::string& open, const std::string& close, int opaque)
{
    BracketPair pair;
    pair.open = open;
    pair.close = close;
    pair.opaque = opaque;
    pairs_.add(pair);
}

// The stack holds the brackets open at this position, and separators count only while it is empty.
// With the pair "(" and ")", "a,(b,c),d" split at "," gives "a", "(b,c)" and "d". A bracket never
// closed keeps the rest of the text in one token.
Array<std::string> BracketTokenizer::tokenize(const std::string& text, const std::string& separators) const
{
    Array<std::string> tokens;
    // Points into pairs_, which must not change while this runs.
    std::vector<const BracketPair*> open;
    open.reserve(5);
    size_t tokenStart = 0;
    for (size_t position = 0; position < text.size(); ++position) {
        bool lookForOpens = true;
        if (!open.empty()) {
            // The close is tested before any open, and a match stops the search for opens here, so
            // a pair with the same text on both sides closes instead of nesting again.
            if (occursAt(text, position, open.back()->close)) {
                open.pop_back();
                lookForOpens = false;
            } else if (open.back()->opaque == 1) {
                lookForOpens = false;
            }
        }
        // Tested after closes and before opens, so a bracket character that is also a separator
        // splits at the outer level.
        if (open.empty() && separators.find(text[position]) != std::string::npos) {
            if (tokenStart < position)
                tokens.add(text.substr(tokenStart, position - tokenStart));
            tokenStart = position + 1;
        }
        if (lookForOpens) {
            // The first registered pair that matches wins, so order matters when one open text
            // begins another.
            for (const BracketPair& pair : pairs_) {
                // An empty open text would match everywhere and protect the rest of the text.
                if (!pair.open.empty() && occursAt(text, position, pair.open)) {
                    open.push_back(&pair);
                    break;
                }
            }
        }
    }
    if (tokenStart < text.size())
        tokens.add(text.substr(tokenStart));
    return tokens;
}

// Only upper-case letters count as ranks, and what follows the first character is ignored: "Td"
// gives 8.
int cardRankIndex(const std::string& code)
{
    if (code.empty())
        return -1;
    const char rank = code[0];
    if (rank >= '2' && rank <= '9')
        return rank - '2';
    switch (rank) {
    case 'T': return 8;
    case 'J': return 9;
    case 'Q': return 10;
    case 'K': return 11;
    case 'A': return 12;
    default: return -1;
    }
}

// Only lower-case suits count, so "Td" gives 1 and "TD" gives -1.
int cardSuitIndex(const std::string& code)
{
    if (code.size() < 2)
        return -1;
    switch (code[1]) {
    case 'c': return 0;
    case 'd': return 1;
    case 'h': return 2;
    case 's': return 3;
    default: return -1;
    }
}
