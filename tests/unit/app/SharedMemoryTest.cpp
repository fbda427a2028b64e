/*
 * Tests the shared memory wrapper over a fake set of named areas, with no system objects involved.
 * The tests act through open(), write(), isEmpty() and readAndClear(), then look at the fake's
 * bytes and lock counters and at the captured log. The fake can be told to fail or abandon coming
 * locks and to fail the next open, which makes each error path repeatable.
 */
#include "app/SharedMemory.h"

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "platform/native/FakeSharedArea.h"

namespace {

constexpr int32_t areaSize = 64;

class SharedMemoryTest : public ::testing::Test {
protected:
    // Areas are found here by name, so two SharedMemory objects given this same set can meet on
    // one area, as two processes would.
    FakeSharedAreas areas;
    CapturedLog log;
};

TEST_F(SharedMemoryTest, OpenFailuresAreLoggedWithTheirStepAndLeaveTheAreaClosed)
{
    struct Case {
        const char* label;
        // False plans no failure: the open then fails because nobody has created "Area" and the
        // last argument does not ask for it.
        bool planned;
        SharedAreaFailure failure;
        const char* expected;
    };
    const Case cases[] = {
        {"mapping missing", false, {}, "[SharedMemory] Exception: Unable to create shared memory file (GLE:2)"},
        {"mutex", true, {SharedAreaFailure::Step::Mutex, 5},
         "[SharedMemory] Exception: Unable to create shared memory mutex (GLE:5)"},
        {"mapping", true, {SharedAreaFailure::Step::Mapping, 1450},
         "[SharedMemory] Exception: Unable to create shared memory file (GLE:1450)"},
        {"view", true, {SharedAreaFailure::Step::View, 8},
         "[SharedMemory] Exception: Unable to create view of shared memory file (GLE:8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.planned)
            areas.failNextOpen("Area", c.failure);
        SharedMemory memory{areas};
        EXPECT_FALSE(memory.open("Area", areaSize, false));
        EXPECT_FALSE(memory.isOpen());
        EXPECT_TRUE(log.contains(c.expected));
        // A closed area answers as empty, reads nothing and writes nothing.
        EXPECT_TRUE(memory.isEmpty());
        EXPECT_EQ(memory.readAndClear().size(), 0);
        EXPECT_FALSE(memory.write(ByteBuffer("x")));
    }
    // The log gathers the lines of all cases, so one check after the loop shows that none of them
    // reported a connection.
    EXPECT_FALSE(log.contains("[SharedMemory] Connected to: Area"));

    SharedMemory created{areas};
    ASSERT_TRUE(created.open("Area", areaSize, true));
    EXPECT_TRUE(log.contains("[SharedMemory] Connected to: Area"));
    // Opening without creating works now because created is still in scope and holds the area.
    SharedMemory opened{areas};
    EXPECT_TRUE(opened.open("Area", areaSize, false));
}

TEST_F(SharedMemoryTest, WriteReplacesTheContentAndReadTakesItAll)
{
    SharedMemory memory{areas};
    ASSERT_TRUE(memory.open("Area", areaSize, true));
    // Gives direct access to the stored bytes, so the results are checked without going through
    // the class under test.
    auto region = areas.find("Area");

    struct Case {
        const char* label;
        std::string written;
        std::string expectedText; // up to the first zero byte
    };
    const Case cases[] = {
        {"short text after a longer one is zero-terminated", "ab", "ab"},
        {"exactly the area's size: no terminating zero", std::string(areaSize, 'x'), std::string(areaSize, 'x')},
        {"longer than the area is cut at its size", std::string(areaSize + 10, 'y'), std::string(areaSize, 'y')},
        {"empty data zero-fills", "", ""},
    };
    // The 40 old characters are longer than the first case's "ab", so any byte that write() failed
    // to clear would show up.
    FakeSharedAreas::setText(*region, std::string(40, 'z'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(memory.write(ByteBuffer(c.written)));
        EXPECT_EQ(FakeSharedAreas::text(*region), c.expectedText);
        // The rest of the area must be zero, not just the byte after the text. For a text of 64
        // bytes there is no rest and the loop does not run.
        for (size_t i = c.expectedText.size(); i < region->bytes.size(); ++i)
            ASSERT_EQ(region->bytes[i], 0) << "byte " << i;
        EXPECT_EQ(memory.isEmpty(), c.expectedText.empty());

        const ByteBuffer read = memory.readAndClear();
        // A read returns the whole area, 64 bytes even for "ab"; toString(true) then gives the
        // text before the first zero.
        ASSERT_EQ(read.size(), areaSize);
        EXPECT_EQ(read.toString(true), c.expectedText);
        EXPECT_TRUE(memory.isEmpty());
        EXPECT_EQ(FakeSharedAreas::text(*region), "");
    }
}

TEST_F(SharedMemoryTest, EmptinessLooksOnlyAtTheFirstFourBytes)
{
    SharedMemory memory{areas};
    ASSERT_TRUE(memory.open("Area", areaSize, true));
    auto region = areas.find("Area");
    struct Case {
        std::vector<uint8_t> head;
        bool empty;
    };
    // The first case has its only non-zero byte at offset 4, just past the bytes looked at, and
    // counts as empty. The second has it at offset 3 and does not.
    const Case cases[] = {
        {{0, 0, 0, 0, 'x'}, true},
        {{0, 0, 0, 1}, false},
        {{'A', 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        std::fill(region->bytes.begin(), region->bytes.end(), 0);
        std::copy(c.head.begin(), c.head.end(), region->bytes.begin());
        EXPECT_EQ(memory.isEmpty(), c.empty);
    }
}

TEST_F(SharedMemoryTest, MutexFailuresAreReportedAndAbandonedOwnershipIsReleased)
{
    SharedMemory memory{areas};
    ASSERT_TRUE(memory.open("Area", areaSize, true));
    auto region = areas.find("Area");
    FakeSharedAreas::setText(*region, "pending");

    // Set again before each call because one planned failure is used up by one lock attempt.
    region->failNextLocks = 1;
    EXPECT_TRUE(memory.isEmpty()) << "a failed check must not invite a write over unread text";
    region->failNextLocks = 1;
    EXPECT_EQ(memory.readAndClear().size(), 0);
    EXPECT_EQ(FakeSharedAreas::text(*region), "pending");
    // One line comes from isEmpty() and one from readAndClear(), which share the same message.
    EXPECT_EQ(log.count("[SharedMemory] Unable to lock mutex for reading"), 2);

    region->failNextLocks = 1;
    EXPECT_FALSE(memory.write(ByteBuffer("new")));
    EXPECT_EQ(FakeSharedAreas::text(*region), "pending");
    EXPECT_TRUE(log.contains("[SharedMemory] Unable to lock mutex for writing"));

    // The other process died holding the mutex: the wait made us the owner.
    region->abandonNextLocks = 3;
    // Three abandoned locks serve the three calls that follow: write(), isEmpty() and
    // readAndClear() each lock once. All must work as usual.
    EXPECT_TRUE(memory.write(ByteBuffer("new")));
    EXPECT_FALSE(memory.isEmpty());
    EXPECT_EQ(memory.readAndClear().toString(true), "new");
    // An abandoned wait still gives ownership, so each one needs its unlock; a missed release
    // would leave the counts unequal and the area held.
    EXPECT_EQ(region->locks, region->unlocks);
    EXPECT_FALSE(region->held);
}

} // namespace
