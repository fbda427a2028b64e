#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The kinds of system resource the process makes, each counted by the owners
// that make and release it. Menus are USER objects like windows but die with
// their own call, so they are a kind of their own.
enum class ResourceKind : int { GdiObject, DeviceContext, Window, Timer, Hook, KernelHandle, Menu };
constexpr int kResourceKindCount = 7;

// "GDI objects", "device contexts", ... as the log says them.
const char* resourceKindName(ResourceKind kind);
// The short name of the test switch: "gdi", "dc", "window", "timer", "hook", "handle", "menu".
const char* resourceKindKey(ResourceKind kind);
bool resourceKindFromKey(std::string_view key, ResourceKind& kind);

using ResourceTally = std::array<int64_t, kResourceKindCount>;

// The live count of each kind, kept by the owners: an owner says created()
// once the system handed it a handle and released() when it gives it back.
//
// Creation can be refused, to play the system at its limits: an owner asks
// mayCreate() first and, when refused, fails as the system call would. Every
// failure, refused or real, is reported with creationFailed(); the log says so
// once per kind and episode (an episode ends at the kind's next success), so a
// long outage costs two log lines, not one per repaint.
class ResourceCounts {
public:
    using Clock = std::chrono::steady_clock;

    // A time during which creation of a kind is refused.
    struct Refusal {
        ResourceKind kind;
        Clock::time_point from;
        Clock::time_point until;
    };

    bool mayCreate(ResourceKind kind) const;
    void created(ResourceKind kind);
    void released(ResourceKind kind);
    // The call that failed (or would have been made) and the error the system gave.
    void creationFailed(ResourceKind kind, const char* call, unsigned long error);

    // Whether the kind's last creation failed (an episode is under way).
    bool failing(ResourceKind kind) const { return failing_[index(kind)].load(std::memory_order_acquire); }

    int64_t live(ResourceKind kind) const { return live_[index(kind)].load(std::memory_order_relaxed); }
    ResourceTally tally() const;

    // Refuses the kind from now on until allowed again (tests).
    void setRefused(ResourceKind kind, bool refused);
    // Refusals by the clock (the program's test switch), replacing earlier ones.
    void scheduleRefusals(std::vector<Refusal> refusals);
    // No refusal, no episode, every count 0 (tests).
    void resetForTesting();

private:
    static int index(ResourceKind kind) { return static_cast<int>(kind); }

    std::array<std::atomic<int64_t>, kResourceKindCount> live_{};
    std::array<std::atomic<bool>, kResourceKindCount> refused_{};
    // Read on every creation: the schedule's lock is taken only when there is one.
    std::atomic<bool> scheduled_{false};
    // Set while a kind is in a failure episode, so that a success looks no further.
    std::array<std::atomic<bool>, kResourceKindCount> failing_{};

    mutable std::mutex mutex_; // leaf: the schedule and the episodes' counts
    std::vector<Refusal> schedule_;
    std::array<int64_t, kResourceKindCount> failuresInEpisode_{};
};

// The process's counts: every owner of every layer counts here, as every
// layer writes to the one log.
ResourceCounts& resourceCounts();

// Parses the test switch's text: "kind:fromMs:forMs" entries, comma-separated,
// the times from `start`. False (and nothing parsed) on any malformed entry.
bool parseRefusals(std::string_view text, ResourceCounts::Clock::time_point start,
                   std::vector<ResourceCounts::Refusal>& refusals);

// A counted resource of the portable fakes: holds one of its kind for its life.
class CountedResource {
public:
    CountedResource() = default;
    explicit CountedResource(ResourceKind kind) : kind_(kind), held_(true) { resourceCounts().created(kind); }
    ~CountedResource() { reset(); }
    CountedResource(CountedResource&& other) noexcept : kind_(other.kind_), held_(other.held_) { other.held_ = false; }
    CountedResource& operator=(CountedResource&& other) noexcept
    {
        if (this != &other) {
            reset();
            kind_ = other.kind_;
            held_ = other.held_;
            other.held_ = false;
        }
        return *this;
    }
    CountedResource(const CountedResource&) = delete;
    CountedResource& operator=(const CountedResource&) = delete;

    void reset()
    {
        if (held_)
            resourceCounts().released(kind_);
        held_ = false;
    }

private:
    ResourceKind kind_ = ResourceKind::GdiObject;
    bool held_ = false;
};
