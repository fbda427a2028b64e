#include "platform/PopupMenu.h"

#include <atomic>

#include "core/Exception.h"

namespace {
std::atomic<PopupMenuPlatform*> installedPopupMenu{nullptr};
}

PopupMenuPlatform& popupMenuPlatform()
{
    PopupMenuPlatform* platform = installedPopupMenu.load();
    if (!platform)
        throw Exception("No pop-up menu platform installed");
    return *platform;
}

void installPopupMenuPlatform(PopupMenuPlatform* platform) { installedPopupMenu = platform; }
