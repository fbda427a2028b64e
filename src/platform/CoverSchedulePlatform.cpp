#include "platform/CoverSchedulePlatform.h"

#include <atomic>

#include "core/Exception.h"

namespace {
std::atomic<CoverSchedulePlatform*> installedSchedulePlatform{nullptr};
}

CoverSchedulePlatform& coverSchedulePlatform()
{
    CoverSchedulePlatform* platform = installedSchedulePlatform.load();
    if (!platform)
        throw Exception("No cover schedule platform installed");
    return *platform;
}

void installCoverSchedulePlatform(CoverSchedulePlatform* platform) { installedSchedulePlatform = platform; }
