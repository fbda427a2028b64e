/*
 * Keeps elements in a heap block that is deleted when its last handle lets go. Copying a handle
 * only raises the block's count, add either fills a spare slot or moves this handle to a larger
 * block, and clone makes an independent block. Only the reference count is atomic: threads that
 * change elements or the element count of a shared block need a lock of their own.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Log.h"

// A handle to a shared, reference-counted block of elements. Copies share the
// block: a write through any handle, an add without growth included, is seen by
// all of them. Growth gives this handle a new block of its own, so other
// handles keep the old block with its old count.
template <typename T>
class Array {
public:
    Array() = default;

    // Allocates even for 0, giving count 0 and room for 10, so copies of Array(0) see later adds.
    // A default-constructed array has no block, and a copy of it stays separate.
    explicit Array(int n)
    {
        if (n < 0)
            n = 0;
        block_ = new Block(n, std::max(n, 10));
    }

    // Capacity never falls below count: (5, 2) gives 5 and 5, (-1, 4) gives 0 and 4, and (0, 0)
    // makes no block.
    Array(int count, int capacity)
    {
        if (count > 0 || capacity > 0)
            block_ = new Block(std::max(count, 0), std::max(std::max(capacity, count), 0));
    }

    Array(const Array& other) : block_(other.block_) { retain(); }

    Array& operator=(const Array& other)
    {
        if (this == &other || block_ == other.block_)
            return *this;
        other.retain();
        release();
        block_ = other.block_;
        return *this;
    }

    Array(Array&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }

    Array& operator=(Array&& other) noexcept
    {
        // Two handles on one block work too: release takes its count from 2 to 1, and that 1 is
        // the reference taken over from other.
        if (this != &other) {
            release();
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }

    ~Array() { release(); }

    int count() const { return block_ ? block_->count : 0; }
    int capacity() const { return block_ ? block_->capacity : 0; }
    bool sharesWith(const Array& other) const { return block_ == other.block_; }

    T& at(int i) const
    {
        const char* reason = nullptr;
        if (i < 0)
            reason = "Trying to access a negative index";
        else if (!block_)
            reason = "Trying to access an empty data array";
        // A set reason ends the test early, which keeps a null block_ from being read. Spare slots
        // are refused as well: with count 3 and capacity 10, index 5 throws.
        if (reason || i >= block_->count) {
            const std::string text = reason ? std::string(reason)
                                            : formatText("Trying to access an index outsize of array (%d when array is only %d)",
                                                         i, block_->count);
            writeLog("Array (Error)", text);
            throw Exception(text);
        }
        return block_->data[i];
    }

    T& operator[](int i) const { return at(i); }

    void add(const T& value)
    {
        if (!block_) {
            block_ = new Block(1, 10);
            block_->data[0] = value;
            return;
        }
        if (block_->count < block_->capacity) {
            block_->data[block_->count] = value;
            ++block_->count;
            return;
        }
        // Capacity doubles with a floor of 10: 3 becomes 10, 10 becomes 20.
        Block* grown = new Block(block_->count + 1, std::max(2 * block_->capacity, 10));
        for (int i = 0; i < block_->count; ++i)
            grown->data[i] = block_->data[i];
        grown->data[block_->count] = value;
        // The old block is let go last because value may refer to an element inside it.
        release();
        block_ = grown;
    }

    // Ignores a bad index where at would throw. Removing index 1 of 4 moves elements 2 and 3 down
    // and resets slot 3, for every handle on the block.
    void removeAt(int i)
    {
        if (!block_ || i < 0 || i >= block_->count)
            return;
        for (int j = i + 1; j < block_->count; ++j)
            block_->data[j - 1] = block_->data[j];
        --block_->count;
        // Release what the vacated last slot still holds (a reference, a text).
        block_->data[block_->count] = T();
    }

    Array clone() const
    {
        // This constructor always makes a block, so copy.block_ is usable; the source's capacity
        // is not carried over.
        Array copy(count());
        for (int i = 0; i < count(); ++i)
            copy.block_->data[i] = block_->data[i];
        return copy;
    }

    // Iteration over the elements in use, for range-for in callers that only read.
    T* begin() const { return block_ ? block_->data : nullptr; }
    T* end() const { return block_ ? block_->data + block_->count : nullptr; }

private:
    struct Block {
        Block(int n, int cap) : count(n), capacity(cap), data(new T[static_cast<size_t>(cap)]()) {}
        ~Block() { delete[] data; }
        std::atomic<int32_t> refcount{1};
        int32_t count;
        int32_t capacity;
        T* data;
    };

    void retain() const
    {
        if (block_)
            block_->refcount.fetch_add(1, std::memory_order_relaxed);
    }

    void release()
    {
        // fetch_sub returns the earlier value, so 1 means this was the last handle. The
        // acquire-release order makes other threads' writes made before their release visible
        // ahead of the delete.
        if (block_ && block_->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete block_;
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};
