#pragma once

#include <string>

// The log file. Nothing is written until setLogFile names the file; it is then
// opened once, in append mode, and every line is flushed as it is written.
void writeLog(const std::string& category, const std::string& message);
void setLogFile(const std::string& path);

// The fatal-error report: written to the log, never shown. Returns 4 (OK).
int logMessageBox(const std::string& message, const std::string& caption, int style = 0, void* parent = nullptr,
                  int extra = 0);

// The current log path; empty before setLogFile.
std::string logFilePath();

// Closes the file and forgets the path, as at process start; for tests.
void resetLogForTesting();
