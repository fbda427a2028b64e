#include "overlay/CoverMargin.h"

#include <algorithm>
#include <atomic>

#include "core/Format.h"
#include "core/Log.h"

namespace {
constexpr int kStartMargin = 50;
std::atomic<int> marginX{kStartMargin};
std::atomic<int> marginY{kStartMargin};
} // namespace

Point coverMargin() { return {marginX.load(), marginY.load()}; }

void setCoverMargin(int margin)
{
    // The client's overlap goes into every cover's size twice: a negative one
    // would ask for negative window and bitmap sizes, a large one for bitmaps of
    // hundreds of megabytes per cover. It is held to what a screen can use.
    const int held = std::clamp(margin, 0, kMaxCoverMargin);
    if (held != margin)
        writeLog("WindowUpdaterServer (Error)", formatText("Cover overlap %d held at %d", margin, held));
    marginX = held;
    marginY = held;
}

void resetCoverMarginForTesting() { setCoverMargin(kStartMargin); }
