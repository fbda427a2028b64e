/*
 * Keeps the process-wide overlay service in one atomic pointer, stored without taking ownership;
 * until a non-null one is installed, the accessor throws.
 */
#include "platform/OverlayPlatform.h"

#include <atomic>

#include "core/Exception.h"

namespace {
std::atomic<OverlayPlatform*> installedOverlayPlatform{nullptr};
}

OverlayPlatform& overlayPlatform()
{
    OverlayPlatform* platform = installedOverlayPlatform.load();
    if (!platform)
        throw Exception("No overlay platform installed");
    return *platform;
}

void installOverlayPlatform(OverlayPlatform* platform) { installedOverlayPlatform = platform; }
