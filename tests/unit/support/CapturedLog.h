#pragma once

#include <string>
#include <vector>

#include "support/TestPng.h"

// Sends the log to a file of its own for the life of the object, so that a
// test can read back the lines it caused.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The "[category] message" part of every line written so far, the log's own header left out.
    std::vector<std::string> lines() const;
    // Whether, and how often, exactly this "[category] message" line was written.
    bool contains(const std::string& line) const { return count(line) > 0; }
    int count(const std::string& line) const;

private:
    TempDirectory directory_;
    std::string path_;
};
