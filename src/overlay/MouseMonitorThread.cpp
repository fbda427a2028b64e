#include "overlay/MouseMonitorThread.h"

#include <chrono>
#include <exception>

#include "platform/GuiPump.h"
#include "platform/GuiThread.h"
#include "platform/Platform.h"
#include "platform/PointerPlatform.h"

MonitorThread::MonitorThread(std::shared_ptr<WindowMouseMonitor> monitor, std::unique_ptr<MonitorThread> predecessor)
    : monitor_(std::move(monitor)), predecessor_(std::move(predecessor))
{
    thread_ = std::thread([this] { run(); });
}

MonitorThread::~MonitorThread()
{
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

void MonitorThread::requestStop()
{
    {
        auto state = wakeState_.lock();
        state->stopping = true;
        if (state->events)
            state->events->wake();
    }
    wake_.notify_all();
}

void MonitorThread::join()
{
    requestStop();
    if (!thread_.joinable())
        return;
    if (onGuiThread()) {
        while (!finished_.load())
            GuiPump::waitDispatchingSent(2);
    }
    thread_.join();
}

bool MonitorThread::stopRequested()
{
    return wakeState_.lock()->stopping;
}

void MonitorThread::wake()
{
    auto state = wakeState_.lock();
    if (state->events)
        state->events->wake();
}

void MonitorThread::run()
{
    translateFaultsOnThisThread();
    // The system has one pointer hook for the process: the last thread's
    // must be down before this one asks for it.
    predecessor_.reset();
    std::unique_ptr<PointerEvents> events = stopRequested() ? nullptr : watchEvents();
    while (!stopRequested()) {
        try {
            monitor_->pass();
        } catch (const std::exception& e) {
            WindowMouseMonitor::logException(e.what());
        } catch (...) {
            WindowMouseMonitor::logException("");
        }
        if (events ? !waitForEvents(*events) : !waitPollPeriod())
            break;
    }
    wakeState_.lock()->events = nullptr;
    events.reset();
    finished_ = true;
}

// Reading the cursor costs the system a round trip to the display: at 100
// passes a second that was most of the monitor's cost. Where the system
// reports pointer events, a pointer at rest wakes nothing; null polls.
std::unique_ptr<PointerEvents> MonitorThread::watchEvents()
{
    std::unique_ptr<PointerEvents> events;
    try {
        events = monitor_->pointer().watchPointerEvents();
    } catch (const std::exception& e) {
        WindowMouseMonitor::logException(e.what());
    }
    wakeState_.lock()->events = events.get();
    return events;
}

bool MonitorThread::waitPollPeriod()
{
    // The flag is read under the lock the stopper sets it under, so a
    // stop request between the check and the wait is never slept through.
    return !wakeState_.lock().waitFor(wake_, std::chrono::milliseconds(WindowMouseMonitor::kPollMs),
                                      [](const WakeState& state) { return state.stopping; });
}

bool MonitorThread::waitForEvents(PointerEvents& events)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point earliest = Clock::now() + std::chrono::milliseconds(WindowMouseMonitor::kPollMs);
    auto stopping = [this] { return stopRequested(); };
    if (stopping())
        return false;
    // A stop request after the check sets the event the wait returns on.
    // An open popup or menu is still polled: it may open under a pointer
    // at rest and is served where the pointer already is.
    events.wait(monitor_->needsPolling() ? WindowMouseMonitor::kPollMs : WindowMouseMonitor::kRestMs);
    // A moving pointer reports far more often than the polling did: its
    // passes keep the polling's pace, taking later events in the next one.
    for (Clock::time_point now = Clock::now(); now < earliest && !stopping(); now = Clock::now())
        events.wait(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(earliest - now).count()));
    return !stopping();
}
