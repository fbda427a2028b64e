// Decodes arbitrary text as Base64, the way image data in commands arrives.
// Checks: the output never outgrows three bytes per four symbols, and
// re-encoding what was decoded and decoding again gives the same bytes.
#include <cstdint>
#include <string>

#include "FuzzBytes.h"
#include "core/StringUtils.h"

namespace {

std::string encode(const uint8_t* bytes, size_t size)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | (i + 1 < size ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < size ? bytes[i + 2] : 0);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += i + 1 < size ? alphabet[group >> 6 & 63] : '=';
        text += i + 2 < size ? alphabet[group & 63] : '=';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ByteBuffer decoded = base64Decode(text);

    size_t symbols = 0;
    for (char c : text)
        symbols += c != '\r' && c != '\n';
    if (static_cast<size_t>(decoded.size()) > (symbols + 3) / 4 * 3)
        fuzzFailure("more bytes decoded than the symbols can hold");

    const std::string again = encode(decoded.data(), static_cast<size_t>(decoded.size()));
    const ByteBuffer twice = base64Decode(again);
    if (twice.size() != decoded.size() ||
        (decoded.size() > 0 && std::memcmp(twice.data(), decoded.data(), static_cast<size_t>(decoded.size())) != 0))
        fuzzFailure("decoding the re-encoded bytes changed them");
    return 0;
}
