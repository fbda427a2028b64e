/*
 * Keeps the callbacks that lead from the platform's clock and window hooks up to the covers'
 * schedule, and calls each only if it is set.
 */
#include "platform/CoverSchedulePlatform.h"

#include <atomic>

namespace {
std::atomic<void (*)()> installedRun{nullptr};
std::atomic<void (*)(const ObservedWindowEvent&)> installedOnWindowEvent{nullptr};
} // namespace

void installCoverClockCallbacks(const CoverClockCallbacks& callbacks)
{
    installedRun = callbacks.run;
    installedOnWindowEvent = callbacks.onWindowEvent;
}

void runCoverClock()
{
    // Loaded once, so the pointer tested is the pointer called.
    if (auto run = installedRun.load())
        run();
}

void reportObservedWindowEvent(const ObservedWindowEvent& event)
{
    if (auto onWindowEvent = installedOnWindowEvent.load())
        onWindowEvent(event);
}
