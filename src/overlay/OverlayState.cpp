#include "overlay/OverlayState.h"

void resetOverlayStateForTesting()
{
    resetCoverMarginForTesting();
    resetLayeredUpdateUsersForTesting();
    resetWindowClassesForTesting();
}
