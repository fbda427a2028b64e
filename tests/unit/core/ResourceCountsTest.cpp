/*
 * Tests the bookkeeping of system resources and the watch that looks for leaks in it.
 * ResourceCounts is told of creations, failures and releases per kind; it keeps the live counts,
 * logs when creating a kind starts to fail and when it works again, and can refuse creations for
 * testing, either by a switch or for set times. LeakWatch works on samples of such counts, each
 * tied to a number of tables and items, and reports a kind that keeps growing while those numbers
 * are the same. The samples here are made by hand, so no real resources are needed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/LeakWatch.h"
#include "core/ResourceCounts.h"
#include "support/CapturedLog.h"

namespace {

using Clock = ResourceCounts::Clock;
using std::chrono::milliseconds;

// An episode runs from the first failure of a kind to its next successful creation. Only its two
// ends are logged, and the closing line tells how many attempts failed in between.
TEST(ResourceCountsTest, FailuresAreLoggedOncePerKindAndEpisode)
{
    CapturedLog log;
    ResourceCounts counts;
    // Fifty failures in a row must give one error line; their number comes back in the line that
    // ends the episode.
    for (int i = 0; i < 50; ++i)
        counts.creationFailed(ResourceKind::GdiObject, "CreateDIBSection", 8);
    counts.creationFailed(ResourceKind::Window, "CreateWindowEx", 8);
    EXPECT_TRUE(counts.failing(ResourceKind::GdiObject));
    // The first success ends the episode and logs the recovery. The second finds no episode open
    // and must log nothing.
    counts.created(ResourceKind::GdiObject);
    counts.created(ResourceKind::GdiObject);
    EXPECT_FALSE(counts.failing(ResourceKind::GdiObject));
    EXPECT_TRUE(counts.failing(ResourceKind::Window)) << "an episode is its kind's own";
    // A second episode is said again.
    counts.creationFailed(ResourceKind::GdiObject, "CreateFontIndirect", 8);

    // The whole log is compared, in order: 52 failures and two successes come to four lines. The
    // window episode is never closed, so it has no recovery line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "[Resources (Error)] Unable to create GDI objects (CreateDIBSection, GetLastError: 8); "
                               "the HUD goes on without them and says when creating them works again",
                               "[Resources (Error)] Unable to create windows (CreateWindowEx, GetLastError: 8); the HUD "
                               "goes on without them and says when creating them works again",
                               "[Resources] Creating GDI objects works again, after 50 failed attempts",
                               "[Resources (Error)] Unable to create GDI objects (CreateFontIndirect, GetLastError: 8); "
                               "the HUD goes on without them and says when creating them works again",
                           }));
    // Failed attempts leave the live count alone; only the two successful creations are in it.
    EXPECT_EQ(counts.live(ResourceKind::GdiObject), 2);
}

TEST(ResourceCountsTest, CountsFollowCreationAndReleaseFromManyThreads)
{
    ResourceCounts counts;
    std::vector<std::thread> threads;
    // Each thread releases a handle only after counting it as created, so the handles cancel out,
    // while the device contexts are never released and add up to 4 x 1000.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counts] {
            for (int i = 0; i < 1000; ++i) {
                counts.created(ResourceKind::KernelHandle);
                counts.created(ResourceKind::DeviceContext);
                counts.released(ResourceKind::KernelHandle);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The tally is read after all threads are joined; earlier it could catch counts half way.
    const ResourceTally tally = counts.tally();
    EXPECT_EQ(tally[static_cast<int>(ResourceKind::KernelHandle)], 0);
    EXPECT_EQ(tally[static_cast<int>(ResourceKind::DeviceContext)], 4000);
}

TEST(ResourceCountsTest, RefusalsHoldForTheirKindAndTime)
{
    ResourceCounts counts;
    // A refusal set this way has no end time and stays until it is switched off.
    counts.setRefused(ResourceKind::Timer, true);
    EXPECT_FALSE(counts.mayCreate(ResourceKind::Timer));
    EXPECT_TRUE(counts.mayCreate(ResourceKind::Hook));
    counts.setRefused(ResourceKind::Timer, false);
    EXPECT_TRUE(counts.mayCreate(ResourceKind::Timer));

    // All three spans are laid around one reading of the clock: one under way, one still ahead,
    // one already over. The ends that must not be reached during the test are a minute away, so a
    // slow machine does not change the outcome.
    const Clock::time_point now = Clock::now();
    counts.scheduleRefusals({{ResourceKind::Window, now - milliseconds(10), now + milliseconds(60000)},
                             {ResourceKind::GdiObject, now + milliseconds(60000), now + milliseconds(70000)},
                             {ResourceKind::DeviceContext, now - milliseconds(20), now - milliseconds(10)}});
    EXPECT_FALSE(counts.mayCreate(ResourceKind::Window)) << "under way";
    EXPECT_TRUE(counts.mayCreate(ResourceKind::GdiObject)) << "not yet";
    EXPECT_TRUE(counts.mayCreate(ResourceKind::DeviceContext)) << "over";
}

TEST(ResourceCountsTest, TheTestSwitchIsParsedOrRefusedWhole)
{
    const Clock::time_point start = Clock::now();
    std::vector<ResourceCounts::Refusal> refusals;
    // Each part reads kind:delay:length in milliseconds, counted from start. For "gdi:8000:4000"
    // the refusal begins at 8000 and ends at 8000 + 4000 = 12000.
    ASSERT_TRUE(parseRefusals("gdi:8000:4000,window:0:250,handle:5:5", start, refusals));
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0].kind, ResourceKind::GdiObject);
    EXPECT_EQ(refusals[0].from - start, milliseconds(8000));
    EXPECT_EQ(refusals[0].until - start, milliseconds(12000));
    EXPECT_EQ(refusals[1].kind, ResourceKind::Window);
    EXPECT_EQ(refusals[2].kind, ResourceKind::KernelHandle);

    // Each text is wrong in its own way: missing numbers, an unknown kind, a negative delay, a
    // trailing comma, a letter for a number, one number too many. "gdi:1:2," begins with a valid
    // part, which must not be kept either.
    for (const char* bad : {"gdi", "gdi:1", "font:1:2", "gdi:-1:2", "gdi:1:2,", "gdi:1:x", "gdi:1:2:3"}) {
        // The list starts with one entry, so a size of 1 afterwards shows that a refused text
        // neither cleared it nor added to it.
        std::vector<ResourceCounts::Refusal> kept{{ResourceKind::Hook, start, start}};
        EXPECT_FALSE(parseRefusals(bad, start, kept)) << bad;
        EXPECT_EQ(kept.size(), 1u) << bad << ": nothing half-parsed";
    }
}

// Windows stay at 5 unless a test says otherwise, and the remaining kinds are zero, so only the
// kind under test moves between samples.
ResourceSample sample(int tables, int items, int64_t gdi, int64_t windows = 5)
{
    ResourceSample s{tables, items, {}};
    s.counts[static_cast<int>(ResourceKind::GdiObject)] = gdi;
    s.counts[static_cast<int>(ResourceKind::Window)] = windows;
    return s;
}

// Samples are compared only with earlier ones that have the same numbers of tables and items.
TEST(LeakWatchTest, OnlyGrowthAtTheSameStateBeyondTheSlackIsALeak)
{
    struct Case {
        const char* name;
        std::vector<ResourceSample> samples;
        std::vector<int> leakAt; // indexes of samples that report a GDI leak
    };
    // One jump is not enough: 40, 60, 80 is reported at index 2, not at 60. Growth must also pass
    // the slack, so 40, 45, 50, 55 stays quiet. Visits of a state need not be adjacent: with 3
    // tables the counts 40, 60, 80 come at indexes 0, 2 and 4, and the report at 4. A leak already
    // reported is not repeated when it grows on.
    const Case cases[] = {
        {"steady", {sample(3, 60, 40), sample(3, 60, 40), sample(3, 60, 40), sample(3, 60, 40)}, {}},
        {"a font per repaint", {sample(3, 60, 40), sample(3, 60, 50), sample(3, 60, 60), sample(3, 60, 70)}, {2}},
        {"tables opening is not a leak",
         {sample(3, 60, 40), sample(4, 80, 60), sample(5, 100, 80), sample(6, 120, 100)},
         {}},
        {"a tooltip open at one sample",
         {sample(3, 60, 40), sample(3, 60, 44), sample(3, 60, 40), sample(3, 60, 44), sample(3, 60, 40)},
         {}},
        {"growth within the slack", {sample(3, 60, 40), sample(3, 60, 45), sample(3, 60, 50), sample(3, 60, 55)}, {}},
        {"growth across visits of a state",
         {sample(3, 60, 40), sample(4, 80, 70), sample(3, 60, 60), sample(4, 80, 90), sample(3, 60, 80)},
         {4}},
        {"said once", {sample(3, 60, 40), sample(3, 60, 60), sample(3, 60, 80), sample(3, 60, 100)}, {2}},
    };
    for (const Case& c : cases) {
        // The watch remembers earlier samples, so every case needs a fresh one.
        LeakWatch watch;
        std::vector<int> leakAt;
        for (size_t i = 0; i < c.samples.size(); ++i)
            for (ResourceKind kind : watch.observe(c.samples[i])) {
                EXPECT_EQ(kind, ResourceKind::GdiObject) << c.name;
                leakAt.push_back(static_cast<int>(i));
            }
        EXPECT_EQ(leakAt, c.leakAt) << c.name;
    }
}

TEST(LeakWatchTest, EachKindIsJudgedOnItsOwn)
{
    LeakWatch watch;
    // The GDI count stands still while windows go 5, 8, 11. Growth of 6 is enough to report
    // windows, whereas GDI objects may grow by 15 in the cases above, so the slack differs by
    // kind.
    watch.observe(sample(1, 10, 40, 5));
    watch.observe(sample(1, 10, 40, 8));
    const std::vector<ResourceKind> leaking = watch.observe(sample(1, 10, 40, 11));
    EXPECT_EQ(leaking, std::vector<ResourceKind>{ResourceKind::Window});
    // The lowest count seen at a state remains the first sample's 5, even after the leak is
    // reported.
    EXPECT_EQ(watch.lowestAt(1, 10, ResourceKind::Window), 5);
}

} // namespace
