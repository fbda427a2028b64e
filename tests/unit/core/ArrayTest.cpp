/*
 * Checks Array as a handle to a shared block: copies see each other's writes and count until
 * growth moves one handle to a new block. Sizes and error texts are checked through tables of
 * cases. Element lifetime is checked with Counted objects, whose destructor calls show whether a
 * slot or handle still holds a reference. The last test copies and drops handles on several
 * threads to exercise the reference counting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/Array.h"
#include "core/SharedPtr.h"
#include "support/CapturedLog.h"

namespace {

// Adds one to an outside counter on destruction. The counter is held by reference, so it must
// outlive the objects, and it is atomic because the last release may happen on another thread.
struct Counted {
    explicit Counted(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    virtual ~Counted() { ++destroyed_; }
    std::atomic<int>& destroyed_;
};

TEST(Array, GrowthEndsSharingWithEarlierCopies)
{
    Array<int> values;
    for (int i = 0; i < 10; ++i)
        values.add(i);
    EXPECT_EQ(values.capacity(), 10);
    Array<int> before = values;
    // The ten values fill the capacity of 10, so this add moves values to a block of 20. The copy
    // taken before keeps the old block with its count of 10, and the one taken afterwards shares
    // the new block.
    values.add(10);
    Array<int> after = values;
    EXPECT_EQ(before.count(), 10);
    EXPECT_EQ(values.capacity(), 20);
    EXPECT_EQ(after.count(), 11);
    EXPECT_EQ(after.at(10), 10);
    EXPECT_FALSE(before.sharesWith(values));

    // The old block lives on for the copy that still holds it.
    before.at(0) = 99;
    EXPECT_EQ(values.at(0), 0);
    EXPECT_EQ(before.at(9), 9);
}

TEST(Array, CopiesShareWritesAndAddsWithoutGrowth)
{
    // No elements but room for four, so the two adds below need no growth and the handles stay on
    // one block.
    Array<std::string> names(0, 4);
    Array<std::string> copy = names;
    names.add("a");
    names.add("b");
    EXPECT_EQ(copy.count(), 2);  // the count is shared, not just the elements
    copy.at(1) = "changed";
    EXPECT_EQ(names.at(1), "changed");

    // Self-assignment and assignment between handles of one block change nothing.
    Array<std::string>& alias = copy;
    copy = alias;
    copy = names;
    EXPECT_TRUE(copy.sharesWith(names));
    EXPECT_EQ(copy.count(), 2);
}

TEST(Array, ConstructionSizes)
{
    struct Case {
        const char* name;
        Array<int> array;
        int count;
        int capacity;
    };
    // With one argument the capacity is at least 10, so 3 gives 10 and 25 gives 25. With two it is
    // taken as given but never below the count, so (7, 2) gives 7.
    const Case cases[] = {
        {"default", Array<int>(), 0, 0},
        {"sized 0", Array<int>(0), 0, 10},
        {"sized 3", Array<int>(3), 3, 10},
        {"sized 25", Array<int>(25), 25, 25},
        {"count and capacity 0", Array<int>(0, 0), 0, 0},
        {"capacity only", Array<int>(0, 5), 0, 5},
        {"count above capacity", Array<int>(7, 2), 7, 7},
        {"exact", Array<int>(2, 30), 2, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.array.count(), c.count) << c.name;
        EXPECT_EQ(c.array.capacity(), c.capacity) << c.name;
    }
    Array<std::string> texts(3);
    EXPECT_EQ(texts.at(2), "");  // class elements start default-constructed
}

TEST(Array, AtLogsAndThrowsForEveryBadIndex)
{
    struct Case {
        const char* name;
        Array<int> array;
        int index;
        const char* text;
    };
    Array<int> three(3);
    // The cases fix the order of the checks. A negative index is reported even on an unallocated
    // array, and then comes the missing block. Array<int>(0) does have a block, so index 0 there
    // is reported as out of range instead.
    const Case cases[] = {
        {"unallocated", Array<int>(), 0, "Trying to access an empty data array"},
        {"unallocated, zero capacity", Array<int>(0, 0), 0, "Trying to access an empty data array"},
        {"negative on an empty one", Array<int>(), -1, "Trying to access a negative index"},
        {"negative", three, -1, "Trying to access a negative index"},
        {"allocated but empty", Array<int>(0), 0, "Trying to access an index outsize of array (0 when array is only 0)"},
        {"past the end", three, 3, "Trying to access an index outsize of array (3 when array is only 3)"},
        {"far past the end", three, 1000, "Trying to access an index outsize of array (1000 when array is only 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case lets the check below demand exactly one log line.
        CapturedLog log;
        const int countBefore = c.array.count();
        try {
            (void)c.array.at(c.index);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("[Array (Error)] ") + c.text});
        EXPECT_EQ(c.array.count(), countBefore);
    }
    EXPECT_EQ(three.count(), 3);
    EXPECT_THROW(three[3], Exception);
}

TEST(Array, RemoveAtShiftsAndReleasesTheVacatedSlot)
{
    std::atomic<int> destroyed{0};
    Array<SharedPtr<Counted>> items;
    for (int i = 0; i < 4; ++i)
        items.add(makeShared<Counted>(destroyed));
    // These two handles keep the second and fourth objects alive, so the destruction counts below
    // depend only on the other two.
    const SharedPtr<Counted> second = items.at(1);
    const SharedPtr<Counted> last = items.at(3);

    items.removeAt(1);
    EXPECT_EQ(items.count(), 3);
    EXPECT_EQ(items.at(2), last);
    EXPECT_EQ(destroyed, 0);  // the test still holds the removed one

    // Indexes outside the array are ignored.
    items.removeAt(-1);
    // Index 3 was valid before the first removal, but now equals the count and must be ignored.
    items.removeAt(3);
    EXPECT_EQ(items.count(), 3);

    // Removing the last element must not leave a reference behind in its slot.
    items.removeAt(0);
    items.removeAt(0);
    items.removeAt(0);
    EXPECT_EQ(items.count(), 0);
    // The last three removals drop the first, third and fourth objects. The fourth is still held
    // by the test, so two are destroyed. A reference left in a vacated slot would make this number
    // smaller.
    EXPECT_EQ(destroyed, 2);

    Array<int> empty;
    empty.removeAt(0);
    EXPECT_EQ(empty.count(), 0);
}

TEST(Array, CloneIsIndependent)
{
    Array<std::string> original;
    original.add("x");
    original.add("y");
    Array<std::string> copy = original.clone();
    EXPECT_FALSE(copy.sharesWith(original));
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.capacity(), 10);
    copy.at(0) = "changed";
    copy.add("z");
    EXPECT_EQ(original.at(0), "x");
    EXPECT_EQ(original.count(), 2);

    // Cloning an array that never allocated a block must work too.
    EXPECT_EQ(Array<int>().clone().count(), 0);
}

TEST(Array, HandlesMayBeCopiedAndReleasedOnManyThreads)
{
    std::atomic<int> destroyed{0};
    {
        Array<SharedPtr<Counted>> shared;
        shared.add(makeShared<Counted>(destroyed));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Capturing by value gives each thread a handle of its own to the same block.
            threads.emplace_back([shared] {
                for (int i = 0; i < 20000; ++i) {
                    Array<SharedPtr<Counted>> copy = shared;
                    Array<SharedPtr<Counted>> another(copy);
                    // Drops one reference while another and shared still hold the block. A lost
                    // count update could free the element early or never.
                    copy = Array<SharedPtr<Counted>>();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(destroyed, 0);
    }
    // The last handle went with the inner scope, so the element must be destroyed exactly once.
    EXPECT_EQ(destroyed, 1);
}

} // namespace
