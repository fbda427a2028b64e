/*
 * Keeps live counts of system resources by kind, decides whether a creation is to be refused, and
 * logs the start and end of each run of failures. Owners call mayCreate, then created or
 * creationFailed, and later released. Counts and flags are atomics, so the usual path takes no
 * lock; the mutex covers the schedule and the failure counts. parseRefusals turns text into the
 * time windows that scheduleRefusals installs and mayCreate checks.
 */
#include "core/ResourceCounts.h"

#include <cstdlib>

#include "core/Format.h"
#include "core/Log.h"

namespace {

struct KindNames {
    const char* name;
    const char* key;
};

// Indexed by the enum's value, so the rows must stay in the order of ResourceKind.
const KindNames kNames[kResourceKindCount] = {
    {"GDI objects", "gdi"}, {"device contexts", "dc"}, {"windows", "window"}, {"timers", "timer"},
    {"hooks", "hook"},      {"kernel handles", "handle"}, {"menus", "menu"},
};

// Accepts plain digits only, no sign or space. Nine digits reach at most 999999999, which fits a
// 32-bit long, so the sum can't overflow. On false, value may hold a partial result.
bool parseMilliseconds(std::string_view text, long& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

const char* resourceKindName(ResourceKind kind) { return kNames[static_cast<int>(kind)].name; }
const char* resourceKindKey(ResourceKind kind) { return kNames[static_cast<int>(kind)].key; }

bool resourceKindFromKey(std::string_view key, ResourceKind& kind)
{
    for (int i = 0; i < kResourceKindCount; ++i) {
        if (key == kNames[i].key) {
            kind = static_cast<ResourceKind>(i);
            return true;
        }
    }
    return false;
}

bool ResourceCounts::mayCreate(ResourceKind kind) const
{
    if (refused_[index(kind)].load(std::memory_order_relaxed))
        return false;
    if (!scheduled_.load(std::memory_order_acquire))
        return true;
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    // The start belongs to the window and the end does not: a refusal from 1000 ms until 1200 ms
    // blocks at 1000 and allows at 1200.
    for (const Refusal& refusal : schedule_)
        if (refusal.kind == kind && now >= refusal.from && now < refusal.until)
            return false;
    return true;
}

void ResourceCounts::created(ResourceKind kind)
{
    live_[index(kind)].fetch_add(1, std::memory_order_relaxed);
    // Outside an episode a success ends here, without touching the mutex.
    if (!failing_[index(kind)].load(std::memory_order_acquire))
        return;
    int64_t failures = 0;
    {
        std::lock_guard lock(mutex_);
        // The flag is tested again under the mutex, so when two threads succeed together just one
        // takes the failure count and logs the recovery.
        if (!failing_[index(kind)].exchange(false))
            return; // another thread's success ended the episode
        failures = failuresInEpisode_[index(kind)];
        failuresInEpisode_[index(kind)] = 0;
    }
    writeLog("Resources", formatText("Creating %s works again, after %lld failed attempts", resourceKindName(kind),
                                     static_cast<long long>(failures)));
}

void ResourceCounts::released(ResourceKind kind) { live_[index(kind)].fetch_sub(1, std::memory_order_relaxed); }

void ResourceCounts::creationFailed(ResourceKind kind, const char* call, unsigned long error)
{
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        // exchange returns the old flag, so first is true just for the failure that opens the
        // episode. That failure is counted too: three failures and then a success log "after 3
        // failed attempts".
        first = !failing_[index(kind)].exchange(true);
        ++failuresInEpisode_[index(kind)];
    }
    // Said once per episode: at the system's limits every repaint fails, and
    // a line per failure would fill the disk that the player needs.
    if (first)
        writeLog("Resources (Error)",
                 formatText("Unable to create %s (%s, GetLastError: %lu); the HUD goes on without them and says "
                            "when creating them works again",
                            resourceKindName(kind), call, error));
}

// Each count is loaded on its own, so changes made by other threads meanwhile may show in some
// kinds and not in others.
ResourceTally ResourceCounts::tally() const
{
    ResourceTally counts{};
    for (int i = 0; i < kResourceKindCount; ++i)
        counts[i] = live_[i].load(std::memory_order_relaxed);
    return counts;
}

void ResourceCounts::setRefused(ResourceKind kind, bool refused) { refused_[index(kind)] = refused; }

void ResourceCounts::scheduleRefusals(std::vector<Refusal> refusals)
{
    std::lock_guard lock(mutex_);
    schedule_ = std::move(refusals);
    // Lets mayCreate skip the clock and the mutex while the schedule is empty.
    scheduled_ = !schedule_.empty();
}

void ResourceCounts::resetForTesting()
{
    std::lock_guard lock(mutex_);
    schedule_.clear();
    scheduled_ = false;
    for (int i = 0; i < kResourceKindCount; ++i) {
        live_[i] = 0;
        refused_[i] = false;
        failing_[i] = false;
        failuresInEpisode_[i] = 0;
    }
}

ResourceCounts& resourceCounts()
{
    // Built on the first call; the language makes that initialisation safe when several threads
    // arrive at once.
    static ResourceCounts counts;
    return counts;
}

bool parseRefusals(std::string_view text, ResourceCounts::Clock::time_point start,
                   std::vector<ResourceCounts::Refusal>& refusals)
{
    std::vector<ResourceCounts::Refusal> parsed;
    // Empty text skips the loop and succeeds with an empty list. A trailing comma leaves more true
    // with no text, so the next pass finds an entry without colons and fails.
    for (bool more = !text.empty(); more;) {
        const size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        more = comma != std::string_view::npos;
        text = more ? text.substr(comma + 1) : std::string_view{};
        const size_t first = entry.find(':');
        // When the first colon is missing, npos is carried over, so one test below covers both. A
        // third colon ends up in the last number, where parseMilliseconds rejects it.
        const size_t second = first == std::string_view::npos ? first : entry.find(':', first + 1);
        if (second == std::string_view::npos)
            return false;
        ResourceKind kind;
        long fromMs = 0;
        long forMs = 0;
        if (!resourceKindFromKey(entry.substr(0, first), kind) ||
            !parseMilliseconds(entry.substr(first + 1, second - first - 1), fromMs) ||
            !parseMilliseconds(entry.substr(second + 1), forMs))
            return false;
        const auto from = start + std::chrono::milliseconds(fromMs);
        // The second number is a duration, not an end time: "dc:1000:200" refuses from start +
        // 1000 ms until start + 1200 ms.
        parsed.push_back({kind, from, from + std::chrono::milliseconds(forMs)});
    }
    // Assigned once every entry has parsed, so a false return leaves the caller's list as it was.
    refusals = std::move(parsed);
    return true;
}
