/*
 * Puts the overlay's shared state back to its start values by calling each unit's own reset in
 * turn.
 */
#include "overlay/OverlayState.h"

#include "overlay/WindowMenu.h"
#include "overlay/WindowPopup.h"
#include "overlay/WindowToolTip.h"

void resetOverlayStateForTesting()
{
    resetCoverMarginForTesting();
    resetLayeredUpdateUsersForTesting();
    resetWindowClassesForTesting();
    WindowToolTip::resetForTesting();
    WindowPopup::resetForTesting();
    WindowMenu::resetForTesting();
}
