#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A handle to a shared block of raw bytes with its size. The count is not
// atomic: a buffer and its copies stay on one thread at a time.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(int size, const void* source);
    explicit ByteBuffer(std::string_view text);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ~ByteBuffer();

    int size() const { return block_ ? block_->size : 0; }
    uint8_t* data(int offset = 0) const { return block_ ? block_->bytes + offset : nullptr; }

    // Copies min(length, size - offset) bytes to offset; returns how many.
    int write(const void* source, int length, int offset);

    // The bytes as text: up to the first zero byte when asked, else all of them.
    std::string toString(bool upToFirstZero) const;

private:
    struct Block {
        int32_t refcount;
        int32_t size;
        uint8_t* bytes;
    };
    void release();

    Block* block_ = nullptr;
};
