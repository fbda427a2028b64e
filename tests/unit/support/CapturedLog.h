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

    // The "[category] message" part of every line written so far, the log's own header left out.
    std::vector<std::string> lines() const;

private:
    TempDirectory directory_;
    std::string path_;
};
