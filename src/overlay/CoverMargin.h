#pragma once

#include "core/Geometry.h"

// How far every cover extends beyond its table's client area on each side:
// 50 until a cover is created with a non-zero cover-overlap setting. The
// margin is process-wide; every cover's next step adapts to a change.
Point coverMargin();
// Held within 0 to kMaxCoverMargin; a value held is logged.
void setCoverMargin(int margin);
constexpr int kMaxCoverMargin = 500;
// Back to 50; for tests.
void resetCoverMarginForTesting();
