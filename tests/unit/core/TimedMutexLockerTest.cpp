#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Guarded.h"
#include "core/Settings.h"
#include "core/TimedMutexLocker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds a mutex on its own thread until told to let go, optionally after a delay.
class Holder {
public:
    // The body waits for held_, so a caller cannot race the new thread for the mutex. A negative
    // delay means holding it until the destructor runs.
    explicit Holder(HudMutex& mutex, std::chrono::milliseconds releaseAfter = std::chrono::milliseconds(-1))
        : thread_([this, &mutex, releaseAfter] {
              // The held mutex first, the state's after it, always in that order
              // (the wait below takes the state's again while the mutex is held).
              mutex.lock();
              std::unique_lock state(stateMutex_);
              held_ = true;
              changed_.notify_all();
              if (releaseAfter.count() >= 0)
                  changed_.wait_for(state, releaseAfter, [this] { return release_; });
              else
                  changed_.wait(state, [this] { return release_; });
              mutex.unlock();
          })
    {
        std::unique_lock state(stateMutex_);
        changed_.wait(state, [this] { return held_; });
    }

    ~Holder()
    {
        {
            // Set under the lock, so that the thread cannot check release_ and then miss the
            // notification.
            std::lock_guard state(stateMutex_);
            release_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex stateMutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool release_ = false;
    // Must stay the last member: the thread starts during initialisation and uses the members
    // above at once.
    std::thread thread_;
};

class TimedMutexLockerTest : public ::testing::Test {
protected:
    // The performance option is global, so a value set by one test would leak into the next.
    void SetUp() override { Settings::resetForTesting(); }
    void TearDown() override { Settings::resetForTesting(); }
};

TEST_F(TimedMutexLockerTest, LocksAFreeMutexAndUnlocksOnDestruction)
{
    HudMutex mutex;
    {
        TimedMutexLocker locker(mutex, 0);
        EXPECT_TRUE(locker.isLocked());
        TimedMutexLocker again(mutex, 0);  // the same thread may take it again
        EXPECT_TRUE(again.isLocked());
    }
    bool lockedElsewhere = false;
    // Asked from another thread, since this one could lock the mutex even if a locker had failed
    // to let go.
    std::thread other([&] {
        lockedElsewhere = mutex.try_lock();
        if (lockedElsewhere)
            mutex.unlock();
    });
    other.join();
    EXPECT_TRUE(lockedElsewhere);
}

TEST_F(TimedMutexLockerTest, GivesUpOnAHeldMutexAfterTheTimeout)
{
    HudMutex mutex;
    Holder holder(mutex);
    for (int timeout : {0, -5}) {
        TimedMutexLocker locker(mutex, timeout);
        EXPECT_FALSE(locker.isLocked()) << timeout;
    }
    const auto start = Clock::now();
    {
        TimedMutexLocker locker(mutex, 30);
        EXPECT_FALSE(locker.isLocked());
    }
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(TimedMutexLockerTest, TakesTheMutexWhenItIsFreedWithinTheTimeout)
{
    HudMutex mutex;
    Holder holder(mutex, std::chrono::milliseconds(20));
    TimedMutexLocker locker(mutex, 10000);
    EXPECT_TRUE(locker.isLocked());
}

TEST_F(TimedMutexLockerTest, PerformanceOptionsTwoAndThreeBlock)
{
    struct Case {
        int option;
        bool locked;
    };
    // The timeout is 0 and the mutex is freed after 20 ms, so a locker can end up locked here just
    // by waiting past its timeout.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        Settings::setPerformanceOption(c.option);
        HudMutex mutex;
        Holder holder(mutex, std::chrono::milliseconds(20));
        TimedMutexLocker locker(mutex, 0);
        EXPECT_EQ(locker.isLocked(), c.locked) << "option " << c.option;
    }
}

// The guard's forms over one value another thread holds: the try-form and
// the timed form give up and leave no way in, the timed form waits without
// time-out under the performance option 2, and the holder's change is seen.
TEST_F(TimedMutexLockerTest, GuardedDataIsReachedOnlyThroughItsHeldLock)
{
    Guarded<std::vector<int>> numbers;
    numbers.lock()->push_back(1);
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        auto held = numbers.lock();
        holding = true;
        while (!release)
            std::this_thread::yield();
        held->push_back(2);
    });
    while (!holding)
        std::this_thread::yield();

    auto busy = numbers.tryLock();
    EXPECT_FALSE(busy);
    EXPECT_EQ(busy.operator->(), nullptr) << "a lock not had gives no access";
    const auto start = Clock::now();
    EXPECT_FALSE(numbers.lockFor(30));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

    Settings::setPerformanceOption(2);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    {
        const auto& view = numbers;
        auto waited = view.lockFor(0);
        ASSERT_TRUE(waited);
        EXPECT_EQ(*waited, (std::vector<int>{1, 2}));
    }
    holder.join();
    releaser.join();
}

} // namespace
