/*
 * Drives a CoverClock by hand with chosen times in milliseconds, so no real timer takes part. A
 * wake-up is takeDue, which hands out the covers whose step is due, followed by armNext, which
 * gives the wait until the next one. A request in between returns true when the clock must be
 * woken because its armed timer would come too late. The last test checks FollowTracker, which
 * decides after each step whether a cover goes on following its table.
 */
#include "overlay/CoverClock.h"
#include "overlay/FollowTracker.h"

#include <gtest/gtest.h>

namespace {

TEST(CoverClockTest, TicksRunEachCoverAtItsOwnPeriodFromOneTimer)
{
    CoverClock clock;
    clock.add(1, 1000, 0);
    clock.add(2, 2500, 0);
    EXPECT_EQ(clock.takeDue(0), (std::vector<uint32_t>{1, 2})) << "a new cover's first step is due at once";
    EXPECT_EQ(clock.armNext(0), 1000);

    struct Case {
        uint32_t now;
        std::vector<uint32_t> due;
        int next;
    };
    // Cover 2 has its own beat at 2500, so at 2000 the wait is 500 and not 1000. At 3200 the step
    // due at 3000 runs late, but the next stays at 4000 instead of moving to 4200, hence 800.
    const Case cases[] = {
        {999, {}, 1},
        {1000, {1}, 1000},
        {2000, {1}, 500},
        {2500, {2}, 500},
        {3200, {1}, 800}, // late: the next tick keeps the common beat
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clock.takeDue(c.now), c.due) << c.now;
        EXPECT_EQ(clock.armNext(c.now), c.next) << c.now;
    }
    clock.remove(1);
    clock.remove(2);
    EXPECT_TRUE(clock.takeDue(10000).empty());
    EXPECT_EQ(clock.armNext(10000), -1) << "nothing to run: the timer stops";
}

// A cover stepping once a frame drifts against a table dragged once a frame
// and lags it by up to a whole frame; its follow steps come closer together.
TEST(CoverClockTest, AFollowStepComesSoonerThanAFrameAndBringsAnAskedFrameForward)
{
    CoverClock clock;
    clock.add(7, 1000, 100);
    clock.takeDue(100);
    clock.armNext(100);

    EXPECT_TRUE(clock.requestFollow(7, 102));
    EXPECT_TRUE(clock.takeDue(102).empty());
    // The wait counts from the last step at 100, not from the request at 102.
    EXPECT_EQ(clock.armNext(102), static_cast<int>(100 + CoverClock::followMs - 102));
    EXPECT_FALSE(clock.requestFrame(7, 105)) << "a frame asked for later does not put the follow back";
    EXPECT_EQ(clock.takeDue(100 + CoverClock::followMs), (std::vector<uint32_t>{7}));
    clock.armNext(100 + CoverClock::followMs);

    // A frame asked first, then the follow: the step comes at the follow's time.
    const uint32_t last = 100 + CoverClock::followMs;
    EXPECT_TRUE(clock.requestFrame(7, last + 1));
    EXPECT_TRUE(clock.takeDue(last + 1).empty());
    EXPECT_EQ(clock.armNext(last + 1), static_cast<int>(CoverClock::frameMs - 1));
    EXPECT_TRUE(clock.requestFollow(7, last + 2)) << "earlier than the armed timer: the clock is woken";
    EXPECT_TRUE(clock.takeDue(last + 2).empty());
    EXPECT_EQ(clock.armNext(last + 2), static_cast<int>(CoverClock::followMs - 2));
    EXPECT_EQ(clock.takeDue(last + CoverClock::followMs), (std::vector<uint32_t>{7}));
}

TEST(CoverClockTest, ABurstOfRequestsWakesOnceAndRunsOneStepPerFrame)
{
    CoverClock clock;
    clock.add(7, 1000, 100);
    clock.takeDue(100);
    EXPECT_EQ(clock.armNext(100), 900) << "the tick's beat";

    int wakes = 0;
    // The first request needs a wake-up earlier than the armed 900 ms; the others find the frame
    // already asked for and add 0.
    for (int i = 0; i < 1000; ++i)
        wakes += clock.requestFrame(7, 104);
    EXPECT_EQ(wakes, 1);
    // Woken early, the clock holds the step back to one frame after the last.
    EXPECT_TRUE(clock.takeDue(104).empty());
    // One frame after the step at 100 is 116, so 12 ms remain.
    EXPECT_EQ(clock.armNext(104), 12);
    EXPECT_FALSE(clock.requestFrame(7, 110)) << "already requested; the armed timer brings it";
    EXPECT_EQ(clock.takeDue(116), (std::vector<uint32_t>{7}));
    EXPECT_EQ(clock.armNext(116), 884) << "a frame leaves the tick's beat as it was";

    // Long after the last step a request is due at once.
    EXPECT_TRUE(clock.requestFrame(7, 600));
    EXPECT_EQ(clock.takeDue(600), (std::vector<uint32_t>{7}));
    EXPECT_EQ(clock.armNext(600), 400);
}

TEST(CoverClockTest, RequestsWhileStepsRunNeedNoWakeAndAreArmedFor)
{
    CoverClock clock;
    clock.add(1, 1000, 0);
    clock.add(2, 1000, 0);
    // Until armNext is called, a request needs no wake-up: the armNext still to come takes it into
    // account. That is why the requests below return false.
    ASSERT_EQ(clock.takeDue(0).size(), 2u);
    // A step asks to follow its table at frame rate; another thread asks for the other cover.
    EXPECT_FALSE(clock.requestFrame(1, 3));
    EXPECT_FALSE(clock.requestFrame(2, 5));
    EXPECT_EQ(clock.armNext(5), 11);
    EXPECT_FALSE(clock.requestFrame(99, 6)) << "a cover the clock does not run";
    EXPECT_FALSE(clock.requestFrameForAll(6)) << "both already requested";
    EXPECT_EQ(clock.takeDue(16), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(clock.armNext(16), 984);
    EXPECT_TRUE(clock.requestFrameForAll(20));
    EXPECT_EQ(clock.takeDue(32).size(), 2u);
}

TEST(CoverClockTest, CoversAddedAtDifferentTimesTickTogether)
{
    CoverClock clock;
    for (uint32_t key = 1; key <= 24; ++key) {
        clock.add(key, 1000, 37 * key);
        clock.takeDue(37 * key);
    }
    // Beats fall on multiples of the period, not one period after each add. The covers were added
    // between 37 and 888, yet all meet at 1000.
    EXPECT_EQ(clock.armNext(900), 100);
    EXPECT_EQ(clock.takeDue(1000).size(), 24u) << "one wake-up runs every cover's tick";
}

TEST(CoverClockTest, TimesAcrossTheTickCountWrap)
{
    CoverClock clock;
    // This is 256 ms before the 32-bit count returns to 0. The period 1024 divides 2^32 evenly, so
    // the beat runs through the wrap with no short or long interval.
    const uint32_t start = 0xFFFFFF00u;
    clock.add(1, 1024, start);
    clock.takeDue(start);
    EXPECT_EQ(clock.armNext(start), 256) << "the beat: the next multiple of the period, past the wrap";
    EXPECT_TRUE(clock.takeDue(start + 255).empty());
    EXPECT_EQ(clock.takeDue(start + 256), (std::vector<uint32_t>{1}));
    EXPECT_EQ(clock.armNext(start + 256), 1024);
}

TEST(FollowTrackerTest, FollowsAtFrameRateUntilTheTableRestedASecond)
{
    FollowTracker follow;
    struct Step {
        uint32_t now;
        bool changed;
        bool following;
    };
    // The rows feed one tracker in order. After the change at 1032, following still holds at 2031,
    // 999 ms later, and ends at 2032. Steps without a change do not extend it.
    const Step steps[] = {
        {0, false, false},   {1000, true, true}, {1016, false, true}, {1032, true, true},
        {2031, false, true}, {2032, false, false}, {3000, false, false}, {3016, true, true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(follow.afterStep(step.now, step.changed), step.following) << step.now;
}

} // namespace
