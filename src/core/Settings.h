#pragma once

#include <string>

// Process-wide values that client commands set. Each value is atomic or
// guarded, since the command thread writes them while other threads read.
namespace Settings {

std::string dataDirectory();
void setDataDirectory(const std::string& directory);

bool bestPerformance();
void setBestPerformance(bool value);

// 0: commands on the command thread; 1: on the GUI thread; 2: timed locks block; 3: both.
int performanceOption();
void setPerformanceOption(int value);

int coverOverlap();
void setCoverOverlap(int value);

bool adjustWindowPos();
void setAdjustWindowPos(bool value);

// Back to the start values; for tests.
void resetForTesting();

} // namespace Settings
