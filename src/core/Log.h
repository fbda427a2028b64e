#pragma once

#include <string>
#include <string_view>

// The log file. Nothing is written until setLogFile names the file; it is then
// opened once, in append mode, and every line is flushed as it is written.
void writeLog(const std::string& category, const std::string& message);
void setLogFile(const std::string& path);

// The fatal-error report: written to the log, never shown. Returns 4 (OK).
int logMessageBox(const std::string& message, const std::string& caption, int style = 0, void* parent = nullptr,
                  int extra = 0);

// Client text as it goes into a log line: at most 1024 bytes, and when cut,
// the original length is noted. A careless client's huge lines (up to the
// whole 256 KB area) must not fill the disk.
std::string logExcerpt(std::string_view text);

// The current log path; empty before setLogFile.
std::string logFilePath();

// Closes the file and forgets the path, as at process start; for tests.
void resetLogForTesting();
