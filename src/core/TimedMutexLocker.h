#pragma once

#include <mutex>

// The lock of a HUD object and the overlay lock: recursive, as an operation that
// holds it calls others that take it again on the same thread.
using HudMutex = std::recursive_mutex;

// A scoped lock with a time-out in milliseconds. It tries without blocking,
// then once a millisecond until the time-out; a time-out of 0 or less means one
// attempt. With performance option 2 or 3 it blocks without time-out.
class TimedMutexLocker {
public:
    TimedMutexLocker(HudMutex& mutex, int timeoutMs);
    ~TimedMutexLocker();
    TimedMutexLocker(const TimedMutexLocker&) = delete;
    TimedMutexLocker& operator=(const TimedMutexLocker&) = delete;

    bool isLocked() const { return locked_; }

private:
    HudMutex& mutex_;
    bool locked_ = false;
};
