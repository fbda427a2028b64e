#pragma once

#include <chrono>
#include <mutex>
#include <thread>

// The lock of a HUD object and the overlay lock: recursive, as an operation that
// holds it calls others that take it again on the same thread.
using HudMutex = std::recursive_mutex;

// With the performance option 2 or 3 the HUD's timed waits have no time-out.
bool timedLocksWaitForever();

// Takes the mutex within timeoutMs milliseconds: tries without blocking, then
// once a millisecond until the time-out; a time-out of 0 or less means one
// attempt. With the performance option 2 or 3 it blocks without time-out.
// True when the caller now holds it.
template <typename Mutex>
bool lockWithin(Mutex& mutex, int timeoutMs)
{
    if (timedLocksWaitForever()) {
        mutex.lock();
        return true;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (mutex.try_lock())
            return true;
        if (timeoutMs <= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return false;
    }
}

// A scoped lockWithin, for a lock whose data lives elsewhere (the overlay lock).
class TimedMutexLocker {
public:
    TimedMutexLocker(HudMutex& mutex, int timeoutMs) : mutex_(mutex), locked_(lockWithin(mutex, timeoutMs)) {}
    ~TimedMutexLocker()
    {
        if (locked_)
            mutex_.unlock();
    }
    TimedMutexLocker(const TimedMutexLocker&) = delete;
    TimedMutexLocker& operator=(const TimedMutexLocker&) = delete;

    bool isLocked() const { return locked_; }

private:
    HudMutex& mutex_;
    bool locked_ = false;
};
