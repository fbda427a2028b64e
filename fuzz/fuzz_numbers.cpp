// Number parsing and formatting as statistics use them: a text parsed as an
// integer and as a real, the real (and one taken raw from the input) formatted
// with 0 to 20 decimals, with and without grouping, and as currency.
// Checks: parsing answers a finite number or the fallback; the formatted text
// reads back as the value within its rounding; grouping only adds commas, each
// followed by three digits; currency is the number behind "$" or "-$".
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzBytes.h"
#include "core/StringUtils.h"

namespace {

std::string withoutCommas(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != ',')
            plain += c;
    return plain;
}

bool groupedWell(const std::string& text)
{
    for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 1)) {
        size_t digits = 0;
        while (at + 1 + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1 + digits])))
            ++digits;
        if (digits != 3 || at == 0 || !std::isdigit(static_cast<unsigned char>(text[at - 1])))
            return false;
    }
    return true;
}

void checkFormatting(double value, int decimals, bool grouping)
{
    const std::string plain = formatNumber(value, decimals, false);
    const std::string shown = formatNumber(value, decimals, grouping);
    if (withoutCommas(shown) != plain)
        fuzzFailure("grouping changed more than commas");
    if (!groupedWell(shown))
        fuzzFailure("a comma is not followed by three digits");

    char* end = nullptr;
    const double back = std::strtod(plain.c_str(), &end);
    if (end != plain.c_str() + plain.size())
        fuzzFailure("the formatted number does not read back");
    const double expected = std::fabs(value) < 0.001 ? 0 : value;
    const double tolerance = 0.5 * std::pow(10.0, -std::max(decimals, 0)) + std::fabs(expected) * 1e-15;
    if (!(std::fabs(back - expected) <= tolerance))
        fuzzFailure("the formatted number is not the value");

    const std::string currency = formatCurrency(value, decimals, grouping);
    const bool negative = !shown.empty() && shown[0] == '-';
    const std::string expectedCurrency = negative ? "-$" + shown.substr(1) : "$" + shown;
    if (currency != expectedCurrency)
        fuzzFailure("currency is not the number behind the dollar sign");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes input(data, size);
    const int decimals = static_cast<int>(input.byte() % 23) - 2; // -2 .. 20, as items clamp them
    const bool grouping = input.byte() & 1;
    static const int bases[] = {0, 2, 8, 10, 16, 36};
    const int base = bases[input.byte() % 6];
    const double raw = input.value<double>();
    const std::string text = input.rest();

    (void)toLongOr(text, base, -7);
    const double parsed = toDoubleOr(text, -7.5);
    if (!std::isfinite(parsed))
        fuzzFailure("parsing answered a number that is not finite");
    checkFormatting(parsed, decimals, grouping);
    if (std::isfinite(raw))
        checkFormatting(raw, decimals, grouping);
    return 0;
}
