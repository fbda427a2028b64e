/*
 * Routes yielding and waiting on the GUI thread to installed functions, each loaded once per call
 * so that the pointer tested is the one called.
 */
#include "platform/GuiPump.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<void (*)()> installedYield{nullptr};
std::atomic<void (*)(int)> installedWait{nullptr};
} // namespace

namespace GuiPump {

void yield()
{
    if (auto function = installedYield.load())
        function();
}

void waitDispatchingSent(int ms)
{
    // Without a hook the sleep lasts the full ms and dispatches nothing.
    if (auto function = installedWait.load())
        function(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void install(void (*yieldFunction)(), void (*waitFunction)(int ms))
{
    installedYield = yieldFunction;
    installedWait = waitFunction;
}

} // namespace GuiPump
