#include "overlay/CoverClock.h"

#include <algorithm>

uint32_t CoverClock::dueOf(const Entry& entry)
{
    if (entry.frameRequested && static_cast<int32_t>(entry.frameDue - entry.tickDue) < 0)
        return entry.frameDue;
    return entry.tickDue;
}

void CoverClock::add(uint32_t key, uint32_t periodMs, uint32_t now, uint32_t firstInMs)
{
    auto state = state_.lock();
    Entry entry;
    entry.periodMs = periodMs;
    entry.lastRun = now - frameMs; // a first frame is allowed at once
    entry.tickDue = now + firstInMs;
    state->entries[key] = entry;
}

void CoverClock::remove(uint32_t key)
{
    state_.lock()->entries.erase(key);
}

bool CoverClock::contains(uint32_t key) const
{
    return state_.lock()->entries.count(key) != 0;
}

bool CoverClock::isEmpty() const
{
    return state_.lock()->entries.empty();
}

uint32_t CoverClock::periodOf(uint32_t key) const
{
    auto state = state_.lock();
    auto found = state->entries.find(key);
    return found == state->entries.end() ? 0 : found->second.periodMs;
}

bool CoverClock::requestFrame(uint32_t key, uint32_t now)
{
    auto state = state_.lock();
    auto found = state->entries.find(key);
    return found != state->entries.end() && requestLocked(*state, found->second, now, frameMs);
}

bool CoverClock::requestFollow(uint32_t key, uint32_t now)
{
    auto state = state_.lock();
    auto found = state->entries.find(key);
    return found != state->entries.end() && requestLocked(*state, found->second, now, followMs);
}

bool CoverClock::requestFrameForAll(uint32_t now)
{
    auto state = state_.lock();
    bool wake = false;
    for (auto& [key, entry] : state->entries)
        wake = requestLocked(*state, entry, now, frameMs) || wake;
    return wake;
}

bool CoverClock::requestLocked(State& state, Entry& entry, uint32_t now, uint32_t spacingMs)
{
    const uint32_t allowed = entry.lastRun + spacingMs;
    const uint32_t frameDue = reached(allowed, now) ? now : allowed;
    if (entry.frameRequested && reached(entry.frameDue, frameDue))
        return false; // the step already asked for comes no later
    entry.frameRequested = true;
    entry.frameDue = frameDue;
    const uint32_t due = dueOf(entry);
    // A timer armed for this moment or earlier runs the step anyway; so does a
    // wake-up already posted, after which the clock is armed again.
    if (state.running || state.wakePending || (state.armed && reached(state.armedFor, due)))
        return false;
    state.wakePending = true;
    return true;
}

std::vector<uint32_t> CoverClock::takeDue(uint32_t now)
{
    std::vector<std::pair<uint32_t, uint32_t>> due; // (lastRun, key): the longest waiting first
    auto state = state_.lock();
    state->wakePending = false;
    state->armed = false;
    state->running = true;
    for (auto& [key, entry] : state->entries) {
        if (!reached(dueOf(entry), now))
            continue;
        due.emplace_back(entry.lastRun, key);
        entry.lastRun = now;
        // Ticks keep a common beat (multiples of the period), so covers of one
        // period wake the GUI thread once per tick between them, not once each.
        entry.tickDue = (now / entry.periodMs + 1) * entry.periodMs;
        entry.frameRequested = false;
    }
    std::stable_sort(due.begin(), due.end(), [now](const auto& a, const auto& b) {
        return now - a.first > now - b.first;
    });
    std::vector<uint32_t> keys;
    keys.reserve(due.size());
    for (const auto& entry : due)
        keys.push_back(entry.second);
    return keys;
}

int CoverClock::armNext(uint32_t now)
{
    auto state = state_.lock();
    state->running = false;
    if (state->entries.empty()) {
        state->armed = false;
        return -1;
    }
    int32_t earliest = INT32_MAX;
    for (const auto& [key, entry] : state->entries)
        earliest = std::min(earliest, static_cast<int32_t>(dueOf(entry) - now));
    earliest = std::max<int32_t>(earliest, 0);
    state->armed = true;
    state->armedFor = now + static_cast<uint32_t>(earliest);
    return earliest;
}
