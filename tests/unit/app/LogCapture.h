/*
 * Redirects the process-wide log into a fresh temporary directory on construction, and drops the
 * log state and the directory again on destruction. Every query reopens the file and parses it
 * from the start, so it reports what has reached the file by then. Construction and destruction
 * both reset the same log, so two instances must not overlap.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Log.h"

// Points the log at a file of its own for one test and reads its lines back
// without the time stamp and thread tag ("[Category] message").
class LogCapture {
public:
    LogCapture()
    {
        // The process id keeps parallel test processes apart, and the counter keeps captures
        // within one process apart.
        directory_ = std::filesystem::temp_directory_path() /
                     ("hud-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(directory_);
        // The log stays with the first file it was given, so it must be reset before it will
        // accept this one.
        resetLogForTesting();
        setLogFile((directory_ / "GlimmerstackHud.log").string());
    }
    ~LogCapture()
    {
        resetLogForTesting();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::ifstream file(directory_ / "GlimmerstackHud.log", std::ios::binary);
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // "date time: [thread][Category] message" -> "[Category] message"
            const size_t tag = line.find("][");
            // Starting at tag + 1 drops the "]" but keeps the "[" of the category. A line without
            // "][" is kept whole.
            result.push_back(tag == std::string::npos ? line : line.substr(tag + 1));
        }
        return result;
    }

    bool contains(const std::string& entry) const
    {
        for (const auto& line : lines())
            if (line == entry)
                return true;
        return false;
    }

    int count(const std::string& entry) const
    {
        int n = 0;
        for (const auto& line : lines())
            n += line == entry;
        return n;
    }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }
    std::filesystem::path directory_;
};
