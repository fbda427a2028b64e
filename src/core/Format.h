/*
 * Builds formatted strings of whatever length is needed by running vsnprintf twice, first to
 * measure, then to write.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// printf-style formatting into a std::string (this compiler has no std::format).
[[gnu::format(printf, 1, 2)]] inline std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so the second pass needs its own.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // A negative length signals a formatting error and gives an empty string.
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}
