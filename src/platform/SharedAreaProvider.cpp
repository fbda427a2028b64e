/*
 * Keeps the process-wide shared area provider in one atomic pointer that it does not own;
 * installing null makes the accessor throw again.
 */
#include <atomic>

#include "core/Exception.h"
#include "platform/SharedArea.h"

namespace {
std::atomic<SharedAreaProvider*> installedProvider{nullptr};
}

SharedAreaProvider& sharedAreaProvider()
{
    SharedAreaProvider* provider = installedProvider.load();
    if (!provider)
        throw Exception("No shared area provider installed");
    return *provider;
}

void installSharedAreaProvider(SharedAreaProvider* provider) { installedProvider = provider; }
