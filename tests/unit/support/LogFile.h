#pragma once

#include <string>
#include <vector>

// The raw content of a log file split at CR LF; a last line without its CR LF
// is kept as it is, so a test sees it.
std::vector<std::string> readLogLines(const std::string& path);

// "YYYY/MM/DD hh:mm:ss.mmm: " at the start of a line.
bool startsWithTimeStamp(const std::string& line);
