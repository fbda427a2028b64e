#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/TimedMutexLocker.h"

// Data that can only be reached through its lock: the value lives inside the
// guard, and each access holds the lock for as long as it lives. A comment
// saying "guarded by the HUD lock" can be forgotten; this cannot.
//
//     Guarded<State, HudMutex> state_;
//     if (auto held = state_.lockFor(500))   // false: not had in time
//         held->items.add(item);
//
// Mutex is std::mutex for a leaf lock, HudMutex where an operation that
// holds the lock calls others that take it again on the same thread.
template <typename T, typename Mutex = std::mutex>
class Guarded {
public:
    // The value with its lock held, or nothing (false) when the lock was not had.
    template <typename Value>
    class Held {
    public:
        Held(Held&& other) noexcept : value_(std::exchange(other.value_, nullptr)), lock_(std::move(other.lock_)) {}
        Held& operator=(Held&& other) noexcept
        {
            lock_ = std::move(other.lock_);
            value_ = std::exchange(other.value_, nullptr);
            return *this;
        }

        explicit operator bool() const { return lock_.owns_lock(); }
        Value* operator->() const { return value_; }
        Value& operator*() const { return *value_; }

        // Lets go of the lock while it waits for done(value) or the time-out,
        // and holds it again after; true when done. A plain mutex's only.
        template <typename Rep, typename Period, typename Done>
        bool waitFor(std::condition_variable& changed, std::chrono::duration<Rep, Period> timeout, Done done)
        {
            return changed.wait_for(lock_, timeout, [&] { return done(*value_); });
        }

    private:
        friend class Guarded;
        // A lock not had leaves no way in: a use without the check fails at once.
        Held(Value& value, std::unique_lock<Mutex> lock)
            : value_(lock.owns_lock() ? &value : nullptr), lock_(std::move(lock))
        {
        }

        Value* value_;
        std::unique_lock<Mutex> lock_;
    };
    using Access = Held<T>;
    using ConstAccess = Held<const T>;

    template <typename... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...)
    {
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Waits as long as it takes.
    Access lock() { return Access(value_, std::unique_lock<Mutex>(mutex_)); }
    ConstAccess lock() const { return ConstAccess(value_, std::unique_lock<Mutex>(mutex_)); }

    // One attempt, never a wait: for callers that leave when the lock is busy.
    Access tryLock() { return Access(value_, std::unique_lock<Mutex>(mutex_, std::try_to_lock)); }

    // The HUD's timed wait (TimedMutexLocker's): tries now, then once a
    // millisecond until timeoutMs; 0 or less is one attempt. With the
    // performance option 2 or 3 it waits without time-out.
    Access lockFor(int timeoutMs) { return Access(value_, timedLock(timeoutMs)); }
    ConstAccess lockFor(int timeoutMs) const { return ConstAccess(value_, timedLock(timeoutMs)); }

private:
    std::unique_lock<Mutex> timedLock(int timeoutMs) const
    {
        std::unique_lock<Mutex> lock(mutex_, std::defer_lock);
        if (lockWithin(mutex_, timeoutMs))
            lock = std::unique_lock<Mutex>(mutex_, std::adopt_lock);
        return lock;
    }

    mutable Mutex mutex_;
    T value_;
};
