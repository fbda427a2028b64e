/*
 * Feeds hand-made log text to readLogRuns and checks which commands come back for each run, with
 * what times, and from where on the list is complete. Most tests share one text with two runs, so
 * the expected indexes and time differences depend on the order and stamps of its lines; changing
 * a line there means checking them again. The remaining tests cover how a typed time is resolved
 * against a run and how stamps turn into milliseconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayLog.h"

namespace {

// All lines share one date and end in CR LF, so tests vary only the time, the tag and the text.
std::string logLine(const std::string& time, const std::string& category, const std::string& message,
                    const std::string& thread = "00000042")
{
    return "2026/12/18 " + time + ": [" + thread + "][" + category + "] " + message + "\r\n";
}

std::vector<std::string> linesOf(const LogRun& run)
{
    std::vector<std::string> lines;
    for (const LoggedCommand& command : run.commands)
        lines.push_back(command.line);
    return lines;
}

// A command shortened by the log: 1024 characters are left, and the note after them gives the full
// length, which must come back as 5000.
const std::string kCut = std::string(1024, 'x') + "... (cut, 5000 bytes in all)";

// Two runs of the HUD in one file, as the log keeps them: the first with the usual
// log (the first lines twice, then outcomes only), the second asking for every line.
const std::string kTwoRuns =
    logLine("10:00:00.000", "System", "Build date: Dec 19 2008", "Hud Main") +
    logLine("10:00:00.010", "IPCServer", "Successfully executed: GSKH:Directory\tC:\\hud") +
    logLine("10:00:00.020", "IPCServer", "Executing command: GSKH:Base\t0") +
    logLine("10:00:00.021", "SharedMemory", "Connected to: GlimmerstackHudServer") +
    logLine("10:00:00.022", "IPCServer", "Successfully executed: GSKH:Base\t0") +
    logLine("10:00:00.030", "IPCServer", "Executing command: GSKH:TableItem\t5\tsetText\tx") +
    logLine("10:00:00.031", "IPCServer", "NOT executed: GSKH:TableItem\t5\tsetText\tx") +
    logLine("10:00:00.040", "IPCServer", "Successfully executed: GSKH:Base\t0") + // the same text again: a new line
    logLine("10:00:00.050", "IPCServer", "Executing command: GSKH:WindowUpdater\t1\thideTableItem\t9999") +
    logLine("10:00:00.051", "IPCServer (Error)", "Array index out of range") +
    logLine("10:00:00.052", "IPCServer (Error)", "Active command: GSKH:WindowUpdater\t1\thideTableItem\t9999") +
    logLine("10:00:00.060", "IPCServer", "NOT executed: " + kCut) +
    logLine("10:00:01.000", "System", "Build date: Dec 19 2008", "Hud Main") +
    logLine("10:00:01.010", "IPCServer", "Successfully executed: GSKH:Directory\tC:\\hud") +
    logLine("10:00:01.020", "IPCServer", "Executing command: GSKH:LogCommands\ttrue") +
    logLine("10:00:01.020", "IPCServer", "Every command line is logged from here on.") +
    logLine("10:00:01.021", "IPCServer", "Successfully executed: GSKH:LogCommands\ttrue") +
    logLine("10:00:01.500", "IPCServer", "Executing command: GSKH:TableItemText\t7\tsetText\ta\nb") +
    logLine("10:00:01.600", "IPCServer", "Executing command: " + kCut) +
    logLine("10:00:01.601", "IPCServer", "Successfully executed: " + kCut) +
    logLine("10:00:02.250", "IPCServer", "Executing command: GSKH:TableItem\t3\tdelete");

TEST(ReplayLog, GivesBackEachRunsCommandLinesOnceWithTheirTimes)
{
    // The extra first line belongs to no run and must not create one, hence two runs and not
    // three.
    const std::vector<LogRun> runs = readLogRuns("a line from before any run\r\n" + kTwoRuns);
    ASSERT_EQ(runs.size(), 2u);

    // "GSKH:Base" at .020 and its outcome at .022 are one command although another line stands
    // between them. The outcome at .040 has no "Executing" line before it, so it counts as a
    // command of its own. Error lines and the cut command are not in this list.
    EXPECT_EQ(linesOf(runs[0]), (std::vector<std::string>{
                                    "GSKH:Directory\tC:\\hud",
                                    "GSKH:Base\t0",
                                    "GSKH:TableItem\t5\tsetText\tx",
                                    "GSKH:Base\t0",
                                    "GSKH:WindowUpdater\t1\thideTableItem\t9999",
                                }));
    // The stamp is that of the "Executing" line, not of the outcome 2 ms later.
    EXPECT_EQ(runs[0].commands[1].stamp, "2026/12/18 10:00:00.020");
    // From .010 to .040; both of these commands are known from their outcome line alone.
    EXPECT_EQ(runs[0].commands[3].timeMs - runs[0].commands[0].timeMs, 30);
    ASSERT_EQ(runs[0].cut.size(), 1u);
    EXPECT_EQ(runs[0].cut[0].length, 5000);
    EXPECT_FALSE(runs[0].completeFrom);

    EXPECT_EQ(linesOf(runs[1]), (std::vector<std::string>{
                                    "GSKH:Directory\tC:\\hud",
                                    "GSKH:LogCommands\ttrue",
                                    "GSKH:TableItemText\t7\tsetText\ta\nb",
                                    "GSKH:TableItem\t3\tdelete",
                                }));
    EXPECT_EQ(runs[1].cut.size(), 1u); // logged twice, one line
    ASSERT_TRUE(runs[1].completeFrom);
    // An index into commands: 0 is the directory, 1 the switch itself, 2 the first command after
    // it.
    EXPECT_EQ(*runs[1].completeFrom, 2u); // every line after the switch
    EXPECT_FALSE(runs[1].completeUntil);
}

TEST(ReplayLog, ReadsALogWhoseLineEndsBecameLineFeeds)
{
    std::string text = kTwoRuns;
    // Each pass erases one CR, so that pair is not found again and the loop ends when no pair is
    // left.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    const std::vector<LogRun> runs = readLogRuns(text);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].commands.size(), 5u);
}

TEST(ReplayLog, TimesForFromAndTo)
{
    // The run is copied, because the vector it comes from is gone at the end of this statement.
    const LogRun run = readLogRuns(kTwoRuns)[1]; // first command at 10:00:01.010
    const int64_t first = run.commands.front().timeMs;
    struct Case {
        const char* text;
        // Since -1 stands for a refusal, no case can expect a time exactly 1 ms before the first
        // command.
        int64_t expected; // relative to the first command; -1: refused
    } cases[] = {
        {"+0", 0},
        {"+1.5", 1500},
        {"10:00:02", 990},
        {"10:00:01.500", 490},
        {"10:00:01", -10},                  // within the first second: that same day
        {"09:59:59", 86400000 - 2010},      // before the run: the next day
        {"2026/12/18 10:00:03.010", 2000},
        {"2026/12/19 10:00:01.010", 86400000},
        {"-1", -1},
        {"+x", -1},
        {"10:61:00", -1},
        {"10:00", -1},
        {"2026/13/18 10:00:00", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<int64_t> time = replayTime(c.text, run);
        if (c.expected == -1) {
            EXPECT_FALSE(time);
        } else {
            // Must stop here on an empty result, as the next line dereferences it.
            ASSERT_TRUE(time);
            EXPECT_EQ(*time - first, c.expected);
        }
    }
}

TEST(ReplayLog, StampsAcrossMonthsAndYearsAreOneClock)
{
    // Dereferences without a check, so it is only for stamps that are known to parse.
    const auto at = [](const char* stamp) { return *parseLogStamp(stamp); };
    EXPECT_EQ(at("2026/03/01 00:00:00.000") - at("2026/02/28 23:59:59.999"), 1);
    // 2024 is a leap year, so February 29 lies between the two and the difference is two days; in
    // 2026, above, the same dates are neighbours.
    EXPECT_EQ(at("2024/03/01 00:00:00.000") - at("2024/02/28 00:00:00.000"), 2 * 86400000);
    EXPECT_EQ(at("2027/01/01 00:00:00.000") - at("2026/12/31 23:59:59.000"), 1000);
    // Pins the zero point: the count starts at 1970 with no time zone shift.
    EXPECT_EQ(at("1970/01/01 00:00:01.000"), 1000);
}

} // namespace
