/*
 * Turns the text of a HUD log into runs of timed command lines. readLogRuns() splits the text into
 * lines and those into stamp, category and message, opens a run at each build date message and
 * adds the commands that the IPC server's messages name. Stamps become milliseconds since 1970 of
 * the written clock time, without any time zone, so they serve for comparing and subtracting.
 * replayTime() puts a time given by the user on the same scale, relative to a run where needed.
 */
#include "ReplayLog.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kExcerptLimit = 1024;
constexpr int64_t kDayMs = 86400000;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    // Years are counted from March, so that a leap day falls at the very end and does not shift
    // the months after it.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Gives the days before a month, counted from March: 0 for March, 31 for April, 61 for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days. For 1970-01-01 the era is 4 and dayOfEra 135080; 584388
    // + 135080 - 719468 is 0, as it must be.
    return era * 146097 + dayOfEra - 719468;
}

// Needs exactly count digits at the position, without sign or blanks. On false, value may hold
// part of a number and must not be used.
bool digits(const std::string& text, size_t at, size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "HH:MM:SS" with an optional ".mmm" at `at`, to the end of the text.
std::optional<int64_t> parseTimeOfDay(const std::string& text, size_t at)
{
    int hour, minute, second, milli = 0;
    // The length test stands before the first direct index, so a short text is refused and not
    // read past its end.
    if (!digits(text, at, 2, hour) || text.size() < at + 8 || text[at + 2] != ':' || !digits(text, at + 3, 2, minute) ||
        text[at + 5] != ':' || !digits(text, at + 6, 2, second))
        return std::nullopt;
    size_t end = at + 8;
    if (end < text.size()) {
        if (text[end] != '.' || !digits(text, end + 1, 3, milli))
            return std::nullopt;
        end += 4;
    }
    if (end != text.size() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // "12:34:56.789" gives 45296 seconds and so 45296789 ms.
    return ((hour * 60 + minute) * 60 + second) * int64_t(1000) + milli;
}

bool startsWith(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

struct LogLine {
    std::string stamp;
    std::string category;
    std::string message;
};

// "STAMP: [thread][category] message"; false for anything else (a line cut by a crash).
bool splitLogLine(const std::string& raw, LogLine& line)
{
    // The length of "YYYY/MM/DD HH:MM:SS.mmm".
    constexpr size_t kStampLength = 23;
    if (raw.size() < kStampLength + 2 || raw.compare(kStampLength, 3, ": [") != 0)
        return false;
    line.stamp = raw.substr(0, kStampLength);
    const size_t threadEnd = raw.find("][", kStampLength + 3);
    if (threadEnd == std::string::npos)
        return false;
    // The first "] " ends the category, so brackets later in the message do no harm.
    const size_t categoryEnd = raw.find("] ", threadEnd + 2);
    if (categoryEnd == std::string::npos)
        return false;
    line.category = raw.substr(threadEnd + 2, categoryEnd - threadEnd - 2);
    line.message = raw.substr(categoryEnd + 2);
    return true;
}

// The whole length a cut excerpt names ("<1024 bytes>... (cut, N bytes in all)"), or 0.
int64_t cutLength(const std::string& text)
{
    static const char marker[] = "... (cut, ";
    // The marker must start exactly at byte 1024; a command that merely contains these words
    // elsewhere is not taken for a cut one.
    if (text.size() <= kExcerptLimit || text.compare(kExcerptLimit, std::strlen(marker), marker) != 0)
        return 0;
    const char* number = text.c_str() + kExcerptLimit + std::strlen(marker);
    char* end = nullptr;
    const long long length = std::strtoll(number, &end, 10);
    // The text after the number must match to its end, and the number must exceed the excerpt;
    // otherwise the line counts as whole.
    return std::strcmp(end, " bytes in all)") == 0 && length > int64_t(kExcerptLimit) ? length : 0;
}

// Splits the file into lines at CR LF (how the HUD ends them; a command line may hold a
// lone LF), or at LF for a log whose line ends were changed on the way.
std::vector<std::string> logLines(const std::string& text)
{
    const char* separator = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const size_t width = std::strlen(separator);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        // A last line without a line end is kept too, while a separator at the very end adds no
        // empty line.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + width;
    }
    return lines;
}

} // namespace

std::optional<int64_t> parseLogStamp(const std::string& stamp)
{
    int year, month, day;
    if (stamp.size() < 11 || !digits(stamp, 0, 4, year) || stamp[4] != '/' || !digits(stamp, 5, 2, month) ||
        stamp[7] != '/' || !digits(stamp, 8, 2, day) || stamp[10] != ' ' || month < 1 || month > 12 || day < 1 ||
        day > 31)
        return std::nullopt;
    // The milliseconds are optional here too, so a user may give a stamp without them.
    const std::optional<int64_t> time = parseTimeOfDay(stamp, 11);
    if (!time)
        return std::nullopt;
    return daysFromCivil(year, month, day) * kDayMs + *time;
}

std::vector<LogRun> readLogRuns(const std::string& text)
{
    static const char* const outcomes[] = {"Successfully executed: ", "NOT executed: ", "Active command: "};
    static const char executing[] = "Executing command: ";

    std::vector<LogRun> runs;
    // The line of the last "Executing command: ": its outcome line names it again.
    std::optional<std::string> awaitingOutcome;
    LogLine entry;
    for (const std::string& raw : logLines(text)) {
        if (!splitLogLine(raw, entry))
            continue;
        if (entry.category == "System" && startsWith(entry.message, 0, "Build date: ")) {
            runs.emplace_back();
            runs.back().started = entry.stamp;
            // An outcome in the new run must not be paired with a command of the run before.
            awaitingOutcome.reset();
            continue;
        }
        // Lines ahead of the first build date belong to no run and are left out.
        if (runs.empty() || (entry.category != "IPCServer" && entry.category != "IPCServer (Error)"))
            continue;
        // The limits are counts of the commands collected so far: after 49 commands completeFrom
        // becomes 49, the index of the 50th. completeUntil is likewise one past the last covered
        // command. Only the first switch on, and the first switch off after it, are recorded.
        if (entry.message == kEveryLineLogged || entry.message == kUsualLinesLogged) {
            LogRun& run = runs.back();
            if (entry.message == kEveryLineLogged && !run.completeFrom)
                run.completeFrom = run.commands.size();
            else if (entry.message == kUsualLinesLogged && run.completeFrom && !run.completeUntil)
                run.completeUntil = run.commands.size();
            continue;
        }
        std::string line;
        if (startsWith(entry.message, 0, executing)) {
            line = entry.message.substr(std::strlen(executing));
            awaitingOutcome = line;
        } else {
            const char* prefix = nullptr;
            for (const char* outcome : outcomes)
                if (startsWith(entry.message, 0, outcome))
                    prefix = outcome;
            if (!prefix)
                continue;
            line = entry.message.substr(std::strlen(prefix));
            // A command logged both before and after execution is kept once, with the earlier
            // stamp: "Executing command: A" followed by "Successfully executed: A" gives one A. An
            // outcome without such a line before it is the command's only trace and is added
            // itself.
            const bool sameLine = awaitingOutcome && *awaitingOutcome == line;
            awaitingOutcome.reset();
            if (sameLine)
                continue;
        }
        LogRun& run = runs.back();
        // An excerpt cannot be played, so only its stamp and full length are kept, for the report
        // in Replay::prepare().
        if (const int64_t length = cutLength(line)) {
            run.cut.push_back({entry.stamp, length});
            continue;
        }
        const std::optional<int64_t> time = parseLogStamp(entry.stamp);
        if (!time)
            continue;
        run.commands.push_back({*time, entry.stamp, std::move(line)});
    }
    return runs;
}

std::optional<int64_t> replayTime(const std::string& text, const LogRun& run)
{
    if (run.commands.empty())
        return std::nullopt;
    const int64_t first = run.commands.front().timeMs;
    if (!text.empty() && text[0] == '+') {
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str() + 1, &end);
        // Refuses a lone "+", anything after the number and negative values. "+90.5" means 90500
        // ms after the first command.
        if (end == text.c_str() + 1 || *end || seconds < 0)
            return std::nullopt;
        return first + static_cast<int64_t>(seconds * 1000.0);
    }
    if (const std::optional<int64_t> whole = parseLogStamp(text))
        return whole;
    const std::optional<int64_t> ofDay = parseTimeOfDay(text, 0);
    if (!ofDay)
        return std::nullopt;
    // Midnight of the first command's day plus the time given. For a run starting at 23:50:00,
    // "00:10:00" first lands 23 h 40 min too early; the added day makes it 20 minutes into the
    // run.
    int64_t time = first - first % kDayMs + *ofDay;
    // A time of day before the run's first second means that time on the next day.
    if (time + 1000 <= first)
        time += kDayMs;
    return time;
}
