#pragma once

#include <cstdint>

// How many of the client's command lines that may change what a cover shows
// have been carried out, process-wide: every line but a bare "refresh". A
// cover whose last whole repaint began at the current count has nothing new
// to draw when the client asks for a refresh, so it skips the drawing (and the
// painting bitmap it would need) instead of drawing the same picture again.
// Changes the HUD makes itself (a drag, a drop) ask for a repaint directly.
namespace ClientChanges {

// After a line was carried out (or failed part-way): what it touched may look different.
void note();
uint64_t count();

} // namespace ClientChanges
