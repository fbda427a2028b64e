/*
 * Holds the one overlay lock, created on the first call.
 */
#include "overlay/OverlayLock.h"

HudMutex& overlayLock()
{
    static HudMutex lock;
    return lock;
}
