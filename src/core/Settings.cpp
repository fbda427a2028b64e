/*
 * Holds process-wide values in file-level variables, a mutex guarding the string and atomics
 * holding the rest. Each value is consistent by itself, but nothing ties two of them together.
 */
#include "core/Settings.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex directoryMutex;
std::string directory;
std::atomic<bool> best{false};
std::atomic<int> option{0};
std::atomic<int> overlap{0};
std::atomic<bool> adjust{true};

} // namespace

namespace Settings {

// Returns a copy made under the lock, so a later set cannot change the caller's string.
std::string dataDirectory()
{
    std::lock_guard lock(directoryMutex);
    return directory;
}

void setDataDirectory(const std::string& value)
{
    std::lock_guard lock(directoryMutex);
    directory = value;
}

bool bestPerformance() { return best.load(); }
void setBestPerformance(bool value) { best.store(value); }
int performanceOption() { return option.load(); }
void setPerformanceOption(int value) { option.store(value); }
int coverOverlap() { return overlap.load(); }
void setCoverOverlap(int value) { overlap.store(value); }
bool adjustWindowPos() { return adjust.load(); }
void setAdjustWindowPos(bool value) { adjust.store(value); }

// These values must match the initialisers above.
void resetForTesting()
{
    setDataDirectory({});
    best = false;
    option = 0;
    overlap = 0;
    adjust = true;
}

} // namespace Settings
