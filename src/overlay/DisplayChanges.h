#pragma once

#include <cstdint>

class CoverSchedule;

// The monitors changed: one was added or removed, the arrangement or a
// resolution changed, or a monitor's scale did. Every cover then looks at its
// table again at once, its DPI included, rather than at its next tick.
namespace DisplayChanges {

// Any thread: counts the change and asks every cover of the schedule for a frame.
void announce(CoverSchedule& covers);
// How many changes were announced; a table reader that saw another count asks everything again.
uint32_t count();

} // namespace DisplayChanges
