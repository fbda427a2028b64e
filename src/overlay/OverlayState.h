#pragma once

#include "core/Geometry.h"
#include "core/TimedMutexLocker.h"

// Process-wide state of the covers.
namespace OverlayState {

// How far every cover extends beyond its table's client area on each side;
// 50 until a cover is created with a non-zero cover-overlap setting.
Point coverMargin();
void setCoverMargin(int margin);

// The process-wide overlay lock: always taken before a HUD's lock.
HudMutex& overlayLock();

// The layered-window entry point with a count of the HUDs that use it: the
// first user loads it, the last one frees it. Both take the overlay lock.
void acquireLayeredUpdate();
void releaseLayeredUpdate();
int layeredUpdateUsers();

// Start values and an unregistered class set; for tests.
void resetForTesting();

// The window classes are registered on the first cover creation and never
// again, even when that attempt failed.
void registerWindowClassesOnce();

} // namespace OverlayState
