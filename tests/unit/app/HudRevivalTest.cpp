// When the client library stops bringing back a HUD that keeps ending.
#include <gtest/gtest.h>

#include "HudRevival.h"

namespace {

// Every end is noted with exit code 5, and the result of noteEnd, gaveUp() and the text must
// agree.
TEST(HudRevivalTest, ThreeEndsWithinFiveMinutesGiveUpAndOlderEndsAreForgotten)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> endsAtMs;
        bool givenUp;
    };
    const uint64_t minute = 60 * 1000;
    // Ends at 0, at 2 minutes and at 5 minutes less 1 ms span 299999 ms and give up. In steps of 3
    // minutes three ends in a row span 6 minutes, so even five of them pass.
    const Case cases[] = {
        {"two ends", {0, 1000}, false},
        {"three at once", {0, 10, 20}, true},
        {"three within five minutes", {0, 2 * minute, 5 * minute - 1}, true},
        {"spread over a day", {0, 3 * minute, 6 * minute, 9 * minute, 12 * minute}, false},
        {"a burst after quiet hours", {0, 4 * minute, 300 * minute, 300 * minute + 1, 300 * minute + 2}, true},
    };
    for (const Case& c : cases) {
        HudRevival revival("");
        bool going = true;
        // noteEnd stands before "&& going" so that it runs for every end; the other way round a
        // first false would skip the later ones.
        for (uint64_t at : c.endsAtMs)
            going = revival.noteEnd(at, 5) && going;
        EXPECT_EQ(revival.gaveUp(), c.givenUp) << c.name;
        EXPECT_EQ(!going, c.givenUp) << c.name;
        if (c.givenUp)
            EXPECT_EQ(revival.gaveUpText(),
                      "the HUD ended 3 times within 5 minutes (exit codes 5, 5, 5); it is not started again")
                << c.name;
    }
}

} // namespace
