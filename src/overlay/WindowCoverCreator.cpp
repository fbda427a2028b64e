#include "overlay/WindowCoverCreator.h"

#include "overlay/HudRegistry.h"
#include "overlay/TableHud.h"

void WindowCoverCreator::execute()
{
    if (auto hud = HudRegistry::find(hudKey_))
        hud->createCover();
}

void Executor::execute()
{
    if (auto hud = HudRegistry::find(hudKey_))
        hud->hand(a_, b_, c_, d_);
}
