#pragma once

#include <cstdint>

// Whether a cover follows its table closely. A table that moved or
// changed size is likely being dragged: the next steps come CoverClock::followMs apart
// until the table has rested for a second; then the cover drops back to its
// tick. Times are the system's millisecond tick count (wrap-safe).
class FollowTracker {
public:
    static constexpr uint32_t restMs = 1000;

    // After an update step: tableChanged when the step saw the table move or
    // resize. True when the next step should come one frame later.
    bool afterStep(uint32_t now, bool tableChanged)
    {
        if (tableChanged) {
            following_ = true;
            lastChange_ = now;
        } else if (following_ && now - lastChange_ >= restMs) {
            following_ = false;
        }
        return following_;
    }

    bool following() const { return following_; }

private:
    bool following_ = false;
    uint32_t lastChange_ = 0;
};
