/*
 * Both queued jobs look their HUD up by key when they run, and do nothing if it is gone.
 */
#include "overlay/WindowCoverCreator.h"

#include "overlay/HudRegistry.h"
#include "overlay/TableHud.h"

void WindowCoverCreator::execute()
{
    if (auto hud = HudRegistry::find(hudKey_))
        hud->createCover();
}

void HandRetry::execute()
{
    if (auto hud = HudRegistry::find(hudKey_))
        hud->hand(handId_, board_, tag_, players_);
}
