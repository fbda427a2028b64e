/*
 * Checks that a copy keeps its ten elements when the original Array grows to eleven, at capacity
 * 20.
 */
#include <gtest/gtest.h>

#include "core/Array.h"

TEST(Array, GrowthEndsSharingWithEarlierCopies)
{
    Array<int> values;
    for (int i = 0; i < 10; ++i)
        values.add(i);
    Array<int> before = values;
    values.add(10);
    Array<int> after = values;
    EXPECT_EQ(before.count(), 10);
    EXPECT_EQ(values.capacity(), 20);
    EXPECT_EQ(after.count(), 11);
    EXPECT_EQ(after.at(10), 10);
}
