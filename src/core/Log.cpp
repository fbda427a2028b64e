/*
 * Appends time-stamped lines to one log file shared by the whole process. The public functions
 * reach a single state object and hold its mutex while they touch it, so lines from different
 * threads never mix. Lines written before a path is set are dropped, and the first line after that
 * opens the file. The message box report and the build line both go through the same writer.
 */
#include "core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/Format.h"
#include "core/ThreadIdentity.h"

namespace {

struct LogState {
    std::mutex mutex;
    std::string path;
    std::FILE* file = nullptr;
    bool openAttempted = false;

    ~LogState()
    {
        if (file)
            std::fclose(file);
    }
};

// Built on first use, so code that logs during static initialisation finds a constructed mutex.
LogState& state()
{
    static LogState instance;
    return instance;
}

std::string timeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millis =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    // localtime's shared buffer is safe here: callers hold the log mutex.
    const std::tm* local = std::localtime(&seconds);
    if (!local)
        return "0000/00/00 00:00:00.000: ";
    return formatText("%04d/%02d/%02d %02d:%02d:%02d.%03d: ", local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                      local->tm_hour, local->tm_min, local->tm_sec, millis);
}

std::string threadTag()
{
    if (ThreadIdentity::isMainThread())
        return "Hud Main";
    return formatText("%08d", static_cast<int>(ThreadIdentity::currentId()));
}

} // namespace

void writeLog(const std::string& category, const std::string& message)
{
    try {
        LogState& log = state();
        std::lock_guard lock(log.mutex);
        if (log.path.empty())
            return;
        // The flag is set before the open, so a failed open is not tried again on every line;
        // later lines are dropped at the null file test.
        if (!log.openAttempted) {
            // One open per process: a later change of the path does not reopen.
            log.openAttempted = true;
            log.file = std::fopen(log.path.c_str(), "ab");
        }
        if (!log.file)
            return;
        const std::string line = timeStamp() + "[" + threadTag() + "][" + category + "] " + message + "\r\n";
        std::fwrite(line.data(), 1, line.size(), log.file);
        std::fflush(log.file);
    } catch (...) {
        // A logging failure never reaches the caller.
    }
}

// The limit counts bytes, so the cut can fall inside a multi-byte character. A text of exactly
// 1024 bytes passes whole; 1025 bytes give the first 1024 and the note.
std::string logExcerpt(std::string_view text)
{
    constexpr size_t kLimit = 1024;
    if (text.size() <= kLimit)
        return std::string(text);
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
    return std::string(text.substr(0, kLimit)) + formatText("... (cut, %d bytes in all)", length);
}

// The inner block ends before the first line is written because writeLog takes the same mutex,
// which is not recursive.
void setLogFile(const std::string& path)
{
    {
        LogState& log = state();
        std::lock_guard lock(log.mutex);
        log.path = path;
    }
    writeLog("System", "Build date: Dec 19 2008");
}

std::string logFilePath()
{
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    return log.path;
}

int logMessageBox(const std::string& message, const std::string& caption, int, void*, int)
{
    writeLog("Message", message + " (" + caption + ")");
    return 4;
}

// The open flag must be cleared along with the path, or the next path set would never be opened.
void resetLogForTesting()
{
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    if (log.file)
        std::fclose(log.file);
    log.file = nullptr;
    log.openAttempted = false;
    log.path.clear();
}
