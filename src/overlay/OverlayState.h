#pragma once

#include "overlay/CoverMargin.h"
#include "overlay/LayeredUpdateUsers.h"
#include "overlay/OverlayLock.h"
#include "overlay/WindowClasses.h"

// The overlay's process-wide state, one unit per job (the headers above).

// Every unit back to its start values; for tests.
void resetOverlayStateForTesting();

// The names code written before the split used.
namespace OverlayState {
using ::acquireLayeredUpdate;
using ::coverMargin;
using ::layeredUpdateUsers;
using ::overlayLock;
using ::registerWindowClassesOnce;
using ::releaseLayeredUpdate;
using ::setCoverMargin;
inline void resetForTesting() { resetOverlayStateForTesting(); }
} // namespace OverlayState
