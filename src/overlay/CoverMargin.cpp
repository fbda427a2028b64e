#include "overlay/CoverMargin.h"

#include <atomic>

namespace {
constexpr int kStartMargin = 50;
std::atomic<int> marginX{kStartMargin};
std::atomic<int> marginY{kStartMargin};
} // namespace

Point coverMargin() { return {marginX.load(), marginY.load()}; }

void setCoverMargin(int margin)
{
    marginX = margin;
    marginY = margin;
}

void resetCoverMarginForTesting() { setCoverMargin(kStartMargin); }
