#pragma once

#include <string>

#include "core/Array.h"
#include "core/ByteBuffer.h"

// Small text utilities. None of them throws or logs on bad input: parses fall
// back, searches answer -1.

// First position p >= max(start, 0) where sub occurs; -1 when none.
int findFrom(const std::string& text, const std::string& sub, int start);
// Largest p with p + len(sub) <= end where sub occurs (end -1: the whole text); -1 when none.
int findLastBefore(const std::string& text, const std::string& sub, int end);
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to);

// The whole text as an integer in base (strtol rules, no overflow), else fallback.
long toLongOr(const std::string& text, int base, long fallback);
// The whole text as a real (strtod rules) plus 1e-10, else fallback unchanged.
double toDoubleOr(const std::string& text, double fallback);

std::string formatNumber(double value, int decimals, bool grouping);
// "$" + formatNumber, or "-$" + the digits for negative results.
std::string formatCurrency(double value, int decimals, bool grouping);

ByteBuffer base64Decode(const std::string& text);

// The non-empty pieces between any of the delimiter characters.
Array<std::string> splitByChars(const std::string& text, const std::string& delimiters);

// Splits at separator characters outside registered bracket pairs. An opaque
// pair hides nested opens; brackets stay in the tokens; tokens are never empty.
class BracketTokenizer {
public:
    void addBracketPair(const std::string& open, const std::string& close, int opaque);
    Array<std::string> tokenize(const std::string& text, const std::string& separators) const;

private:
    struct BracketPair {
        std::string open;
        std::string close;
        int opaque = 0;
    };
    Array<BracketPair> pairs_;
};

// "2".."9" -> 0..7, "T" 8, "J" 9, "Q" 10, "K" 11, "A" 12 from the first character; else -1.
int cardRankIndex(const std::string& code);
// "c" 0, "d" 1, "h" 2, "s" 3 from the second character; else -1.
int cardSuitIndex(const std::string& code);
