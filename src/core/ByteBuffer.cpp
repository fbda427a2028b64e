/*
 * Shares one byte block among handles by a plain count and frees it when that reaches zero. A size
 * of 0 or less allocates nothing, so an empty buffer is a null block_, which the methods test for.
 * Writing through one handle shows in its copies.
 */
#include "core/ByteBuffer.h"

#include <algorithm>
#include <cstring>

// With a null source the bytes stay uninitialised, and the caller has to fill them before reading.
ByteBuffer::ByteBuffer(int size, const void* source)
{
    if (size <= 0)
        return;
    block_ = new Block{1, size, new uint8_t[static_cast<size_t>(size)]};
    if (source)
        std::memcpy(block_->bytes, source, static_cast<size_t>(size));
}

ByteBuffer::ByteBuffer(std::string_view text) : ByteBuffer(static_cast<int>(text.size()), text.data()) {}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : block_(other.block_)
{
    if (block_)
        ++block_->refcount;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (block_ != other.block_) {
        if (other.block_)
            ++other.block_->refcount;
        release();
        block_ = other.block_;
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { release(); }

void ByteBuffer::release()
{
    if (block_ && --block_->refcount == 0) {
        delete[] block_->bytes;
        delete block_;
    }
    block_ = nullptr;
}

int ByteBuffer::write(const void* source, int length, int offset)
{
    // An offset at or past the end copies nothing; with size 10, offset 8 and length 5, two bytes
    // are copied.
    if (!source || !block_ || offset < 0 || offset >= block_->size || length <= 0)
        return 0;
    const int copied = std::min(length, block_->size - offset);
    std::memcpy(block_->bytes + offset, source, static_cast<size_t>(copied));
    return copied;
}

std::string ByteBuffer::toString(bool upToFirstZero) const
{
    // Size 0 means block_ is null, so it must not be read below.
    if (size() == 0)
        return {};
    const char* bytes = reinterpret_cast<const char*>(block_->bytes);
    if (!upToFirstZero)
        return std::string(bytes, static_cast<size_t>(block_->size));
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(block_->size));
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : static_cast<size_t>(block_->size);
    return std::string(bytes, length);
}
