#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command lines a HUD log gives back: the lines the dispatcher logged as it
// took, executed or refused them, with the time it took them. Portable: no
// system calls, so the reading is tested natively.

struct LoggedCommand {
    int64_t timeMs = 0; // milliseconds since 1970-01-01 of the log's local time stamp
    std::string stamp;  // as logged, "YYYY/MM/DD HH:MM:SS.mmm"
    std::string line;
};

struct CutLine {
    std::string stamp;
    int64_t length = 0; // the line's whole length, as the log says
};

// One run of the HUD: a log holds every run, each starting with its build-date line.
struct LogRun {
    std::string started;               // the time stamp of the run's first line
    std::vector<LoggedCommand> commands;
    std::vector<CutLine> cut;          // lines the log holds only their first 1024 bytes of
    // Set once the client asked for every command line to be logged: from that
    // index in commands on nothing is missing, up to completeUntil when it asked
    // for the usual log again.
    std::optional<size_t> completeFrom;
    std::optional<size_t> completeUntil;
};

// What the HUD logs when the client switches the log of every command line on and off.
constexpr const char* kEveryLineLogged = "Every command line is logged from here on.";
constexpr const char* kUsualLinesLogged = "Command lines are logged as usual from here on.";

std::vector<LogRun> readLogRuns(const std::string& text);

// A time given to --from or --to: "+SECONDS" after the run's first command, a time of
// day "HH:MM:SS[.mmm]" (the first such moment at or after the run's first command), or a
// whole stamp "YYYY/MM/DD HH:MM:SS[.mmm]". Empty when the text is none of these.
std::optional<int64_t> replayTime(const std::string& text, const LogRun& run);

// Parses a log time stamp; empty when it is not one.
std::optional<int64_t> parseLogStamp(const std::string& stamp);
