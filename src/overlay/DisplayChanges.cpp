#include "overlay/DisplayChanges.h"

#include <atomic>

#include "overlay/CoverSchedule.h"

namespace DisplayChanges {

namespace {
std::atomic<uint32_t> changes{0};
} // namespace

void announce(CoverSchedule& covers)
{
    // Counted before the frames are asked for, so every step they run sees it.
    changes.fetch_add(1);
    covers.requestFrameForAll();
}

uint32_t count() { return changes.load(); }

} // namespace DisplayChanges
