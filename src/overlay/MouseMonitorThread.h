#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "overlay/WindowMouseMonitor.h"

class PointerEvents;

// The process's one monitor thread: it runs its monitor's passes, on each
// pointer event where the system reports them (at most every kPollMs, and
// every kRestMs at the least) or every kPollMs where it does not, until it is
// stopped.
class MonitorThread {
public:
    explicit MonitorThread(std::shared_ptr<WindowMouseMonitor> monitor);

    // Asks the thread to end and waits until it has (on the GUI thread while
    // dispatching what other threads send it).
    void stop();
    // A pass soon, not only at the next pointer event (a cover was added).
    void wake();

    WindowMouseMonitor& monitor() { return *monitor_; }

private:
    void run();
    std::unique_ptr<PointerEvents> watchEvents();
    // False when the thread is to end.
    bool waitPollPeriod();
    bool waitForEvents(PointerEvents& events);

    std::shared_ptr<WindowMouseMonitor> monitor_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;           // under wakeMutex_
    PointerEvents* events_ = nullptr; // under wakeMutex_; the thread's own while it runs
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
