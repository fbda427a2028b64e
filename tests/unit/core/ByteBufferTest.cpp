/*
 * Checks ByteBuffer as a shared, fixed-size block of bytes. Writes are clipped to the buffer and
 * report how much was stored, and text is read either whole or up to the first zero. Copies and
 * assignments refer to the same bytes, so a write through one handle shows in the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ByteBuffer.h"

namespace {

TEST(ByteBuffer, WriteClipsAtTheEnd)
{
    struct Case {
        const char* name;
        int size;
        const char* source;
        int length;
        int offset;
        int written;
        std::string after;
    };
    const char* abc = "abcdefgh";
    // The result is the part that fits: 5 bytes at offset 6 of 8 store 2. A negative offset or
    // length, or a null source, stores nothing and returns 0.
    const Case cases[] = {
        {"inside", 8, abc, 3, 2, 3, std::string("..abc...")},
        {"near the end", 8, abc, 5, 6, 2, std::string("......ab")},
        {"exactly to the end", 8, abc, 8, 0, 8, std::string("abcdefgh")},
        {"at the end", 8, abc, 1, 8, 0, std::string("........")},
        {"negative offset", 8, abc, 3, -1, 0, std::string("........")},
        {"nothing to write", 8, abc, 0, 0, 0, std::string("........")},
        {"negative length", 8, abc, -3, 0, 0, std::string("........")},
        {"no source", 8, nullptr, 3, 0, 0, std::string("........")},
        {"empty buffer", 0, abc, 3, 0, 0, std::string()},
    };
    for (const Case& c : cases) {
        // Filling with dots makes untouched bytes visible in the result.
        ByteBuffer buffer(std::string(static_cast<size_t>(c.size), '.'));
        EXPECT_EQ(buffer.write(c.source, c.length, c.offset), c.written) << c.name;
        EXPECT_EQ(buffer.toString(false), c.after) << c.name;
    }
}

TEST(ByteBuffer, ToStringStopsAtTheFirstZeroOnlyWhenAsked)
{
    // The explicit length is needed because a string built from the literal alone would end at
    // "ab".
    const ByteBuffer withZeros(std::string("ab\0cd\0", 6));
    EXPECT_EQ(withZeros.size(), 6);
    EXPECT_EQ(withZeros.toString(true), "ab");
    EXPECT_EQ(withZeros.toString(false), std::string("ab\0cd\0", 6));

    const ByteBuffer plain(std::string("text"));
    EXPECT_EQ(plain.size(), 4);  // no terminating zero
    EXPECT_EQ(plain.toString(true), "text");

    const ByteBuffer leadingZero(std::string("\0x", 2));
    EXPECT_EQ(leadingZero.toString(true), "");

    // A zero or negative size and an empty string all end in the same state as a default buffer,
    // with null data.
    for (const ByteBuffer& empty : {ByteBuffer(), ByteBuffer(0, "x"), ByteBuffer(-4, "x"), ByteBuffer(std::string())}) {
        EXPECT_EQ(empty.size(), 0);
        EXPECT_EQ(empty.data(), nullptr);
        EXPECT_EQ(empty.toString(true), "");
        EXPECT_EQ(empty.toString(false), "");
    }
}

TEST(ByteBuffer, CopiesShareTheBytes)
{
    ByteBuffer original(4, "wxyz");
    ByteBuffer copy = original;
    ByteBuffer assigned;
    assigned = copy;
    // Self-assignment must not release the bytes that the handle is about to keep.
    assigned = assigned;
    EXPECT_EQ(copy.write("A", 1, 0), 1);
    EXPECT_EQ(original.toString(false), "Axyz");
    EXPECT_EQ(assigned.toString(false), "Axyz");

    // Sized without a source: room to write into.
    ByteBuffer room(3, nullptr);
    EXPECT_EQ(room.size(), 3);
    EXPECT_EQ(room.write("123", 3, 0), 3);
    EXPECT_EQ(room.toString(false), "123");
}

} // namespace
