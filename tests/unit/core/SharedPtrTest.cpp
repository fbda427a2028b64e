/*
 * Checks that SharedPtr throws on null access, keeps the pointee until its last holder goes,
 * shares the count through casts and keeps it right under concurrent copying. The probes add one
 * to a caller's atomic counter when destroyed, so reading the counter after a step shows whether
 * that step freed something. Each counter is declared before the pointers that use it, because it
 * must still exist when the last probe dies.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/SharedPtr.h"
#include "support/CapturedLog.h"

// Outside any namespace, so that its run-time type name is the plain class name.
class SharedPtrProbe {
public:
    explicit SharedPtrProbe(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    // Virtual, which gives the class the run-time type information a dynamic cast needs.
    virtual ~SharedPtrProbe()
    {
        if (destroyed_)
            ++*destroyed_;
    }
    int value = 7;

private:
    std::atomic<int>* destroyed_;
};

// Adds no behaviour; it serves as a second run-time type, so that a cast can succeed or fail.
class SharedPtrProbeKind : public SharedPtrProbe {
public:
    using SharedPtrProbe::SharedPtrProbe;
};

namespace {

TEST(SharedPtr, DereferencingAnEmptyOneThrowsWithTheClassName)
{
    CapturedLog log;
    const std::string expected = "Attempting to access a null pointer (class SharedPtrProbe";
    SharedPtr<SharedPtrProbe> empty;
    const std::vector<std::function<void()>> uses = {
        [&] { (void)empty.get(); },
        [&] { (void)empty->value; },
        [&] { (void)(*empty).value; },
        [&] { SharedPtr<SharedPtrProbe> reset(new SharedPtrProbe); reset.reset(); (void)reset->value; },
        [&] { (void)SharedPtr<SharedPtrProbe>(nullptr).get(); },
    };
    for (size_t i = 0; i < uses.size(); ++i) {
        try {
            uses[i]();
            ADD_FAILURE() << "no exception from use " << i;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), expected) << i;
        }
    }
    EXPECT_TRUE(log.lines().empty()) << "a null dereference logs nothing";
    // raw() is the unchecked way in: it hands back null instead of throwing.
    EXPECT_EQ(empty.raw(), nullptr);
}

TEST(SharedPtr, OwnershipAssignmentAndReset)
{
    std::atomic<int> destroyed{0};
    {
        SharedPtr<SharedPtrProbe> first(new SharedPtrProbe(&destroyed));
        SharedPtr<SharedPtrProbe> second = first;

        // Self-assignment, directly and through a reference, keeps the pointee.
        SharedPtr<SharedPtrProbe>& alias = first;
        first = alias;
        EXPECT_EQ(first->value, 7);

        // Assigning from the only other holder of this pointee must not free it first.
        second = SharedPtr<SharedPtrProbe>(new SharedPtrProbe(&destroyed));
        // The first probe loses its last holder here, so the count becomes 1; the second probe now
        // has two holders.
        first = second;
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(first, second);

        // second still holds the old pointee, so replacing it here frees nothing; the
        // second.reset() below does.
        first.reset(new SharedPtrProbe(&destroyed));
        EXPECT_EQ(destroyed, 1);
        second.reset();
        EXPECT_EQ(destroyed, 2);
        EXPECT_TRUE(second.isNull());
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(SharedPtr, DynamicCastSharesOwnershipOrGivesEmpty)
{
    std::atomic<int> destroyed{0};
    SharedPtr<SharedPtrProbe> base(new SharedPtrProbeKind(&destroyed));
    SharedPtr<SharedPtrProbeKind> kind = base.dynamicCast<SharedPtrProbeKind>();
    ASSERT_FALSE(kind.isNull());
    base.reset();
    EXPECT_EQ(destroyed, 0);
    kind.reset();
    EXPECT_EQ(destroyed, 1);

    SharedPtr<SharedPtrProbe> plain(new SharedPtrProbe(&destroyed));
    EXPECT_TRUE(plain.dynamicCast<SharedPtrProbeKind>().isNull());
    EXPECT_TRUE(SharedPtr<SharedPtrProbe>().dynamicCast<SharedPtrProbeKind>().isNull());
    SharedPtr<SharedPtrProbe> upcast = SharedPtr<SharedPtrProbeKind>(new SharedPtrProbeKind(&destroyed));
    // plain still holds its own probe, so the count goes from 1 to 2, not 3.
    upcast.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(SharedPtr, CountsHoldAcrossThreads)
{
    std::atomic<int> destroyed{0};
    {
        SharedPtr<SharedPtrProbe> shared(new SharedPtrProbe(&destroyed));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Capturing by value gives each thread its own holder, so the threads share the count
            // but not a SharedPtr object.
            threads.emplace_back([shared] {
                for (int i = 0; i < 20000; ++i) {
                    SharedPtr<SharedPtrProbe> copy = shared;
                    SharedPtr<SharedPtrProbe> other;
                    other = copy;
                    copy.reset();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // The threads' copies are gone after the joins; shared alone keeps the probe until the
        // block ends.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
