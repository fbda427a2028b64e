#pragma once

#include "overlay/CoverMargin.h"
#include "overlay/LayeredUpdateUsers.h"
#include "overlay/OverlayLock.h"
#include "overlay/WindowClasses.h"

// The overlay's process-wide state, one unit per job (the headers above).

// Every unit back to its start values; for tests.
void resetOverlayStateForTesting();
