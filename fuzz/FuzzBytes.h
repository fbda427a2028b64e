#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Takes typed values off the front of a fuzz input; once the bytes run out
// every take answers zero or empty, so a target never reads past the input.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }

    template <typename T>
    T value()
    {
        T result{};
        const size_t count = sizeof(T) < size_ - at_ ? sizeof(T) : size_ - at_;
        std::memcpy(&result, data_ + at_, count);
        at_ += count;
        return result;
    }

    // A piece of at most limit bytes, its length given by the next byte.
    std::string piece(size_t limit)
    {
        size_t length = byte();
        if (length > limit)
            length %= limit + 1;
        if (length > size_ - at_)
            length = size_ - at_;
        std::string text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }

    std::string rest()
    {
        std::string text(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Stops the run where libFuzzer (or the replay driver) reports it, with the reason.
[[noreturn]] inline void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    __builtin_trap();
}
