#include "support/CapturedLog.h"

#include <fstream>

#include "core/Log.h"

CapturedLog::CapturedLog() : path_(directory_.path() + "/hud.log")
{
    resetLogForTesting();
    setLogFile(path_);
}

CapturedLog::~CapturedLog() { resetLogForTesting(); }

std::vector<std::string> CapturedLog::lines() const
{
    std::vector<std::string> result;
    std::ifstream file(path_);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Past the time stamp and the thread tag: "...: [thread][category] message".
        const size_t category = line.find("][");
        line = category == std::string::npos ? line : line.substr(category + 1);
        // The header the log writes when it opens is not the test's doing.
        if (line.rfind("[System] ", 0) != 0)
            result.push_back(line);
    }
    return result;
}

int CapturedLog::count(const std::string& line) const
{
    int found = 0;
    for (const std::string& written : lines())
        found += written == line;
    return found;
}
