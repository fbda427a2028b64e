/*
 * Takes a recursive mutex within a time limit by polling, or by blocking when the performance
 * option says so. The constructor can return without the lock, so callers must check isLocked.
 */
#include "core/TimedMutexLocker.h"

#include <chrono>
#include <thread>

#include "core/Settings.h"

TimedMutexLocker::TimedMutexLocker(HudMutex& mutex, int timeoutMs) : mutex_(mutex)
{
    const int option = Settings::performanceOption();
    if (option == 2 || option == 3) {
        mutex_.lock();
        locked_ = true;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (mutex_.try_lock()) {
            locked_ = true;
            return;
        }
        if (timeoutMs <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Checked after the sleep, so a time-out of 1 allows a single attempt.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return;
    }
}

TimedMutexLocker::~TimedMutexLocker()
{
    if (locked_)
        mutex_.unlock();
}
