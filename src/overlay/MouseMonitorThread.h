#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Guarded.h"
#include "overlay/WindowMouseMonitor.h"

class PointerEvents;

// The process's one monitor thread: it runs its monitor's passes, on each
// pointer event where the system reports them (at most every kPollMs, and
// every kRestMs at the least) or every kPollMs where it does not, until it is
// stopped.
class MonitorThread {
public:
    // predecessor: a thread asked to end that may still be taking its pointer
    // hook down; this thread waits for it before it hooks the pointer itself.
    MonitorThread(std::shared_ptr<WindowMouseMonitor> monitor, std::unique_ptr<MonitorThread> predecessor);
    // Also at the process's end, when the platform may be gone: a plain join.
    ~MonitorThread();

    // Asks the thread to end; returns at once.
    void requestStop();
    // Asks the thread to end and waits until it has, its predecessors with it
    // (on the GUI thread while dispatching what other threads send it).
    void join();
    // A pass soon, not only at the next pointer event (a cover was added).
    void wake();

    WindowMouseMonitor& monitor() { return *monitor_; }

private:
    void run();
    bool stopRequested();
    std::unique_ptr<PointerEvents> watchEvents();
    // False when the thread is to end.
    bool waitPollPeriod();
    bool waitForEvents(PointerEvents& events);

    std::shared_ptr<WindowMouseMonitor> monitor_;
    std::unique_ptr<MonitorThread> predecessor_; // the thread's own once it runs
    struct WakeState {
        bool stopping = false;
        PointerEvents* events = nullptr; // the thread's own while it runs
    };
    Guarded<WakeState> wakeState_;
    std::condition_variable wake_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
