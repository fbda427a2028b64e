#pragma once

#include <cstdint>

// The monitors changed: one was added or removed, the arrangement or a
// resolution changed, or a monitor's scale did. Every cover then looks at its
// table again at once, its DPI included, rather than at its next tick.
namespace DisplayChanges {

// Any thread.
void announce();
// How many changes were announced; a table reader that saw another count asks everything again.
uint32_t count();

} // namespace DisplayChanges
