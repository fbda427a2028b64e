/*
 * Checks the log by writing through its public functions and reading the resulting file back. The
 * log is process-wide state that opens its file once, so each test starts and ends with a reset
 * and uses a temporary directory of its own. Most checks skip the first 25 characters of a line,
 * which hold the time stamp, and compare the rest. The file's first line is the build date, so a
 * test's own messages start at index 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/Format.h"
#include "core/Log.h"
#include "core/ThreadIdentity.h"
#include "support/LogFile.h"
#include "support/TestPng.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { resetLogForTesting(); }
    // Runs before directory_ is destroyed, so the log has let go of its file by the time the
    // directory goes away.
    void TearDown() override { resetLogForTesting(); }

    std::string pathIn(const std::string& name) const { return directory_.path() + "/" + name; }

    TempDirectory directory_;
};

// Expected at the start of the file and again after each later setLogFile call, without the time
// stamp.
const std::string buildDateBody = "[Hud Main][System] Build date: Dec 19 2008";

TEST_F(LogTest, NothingIsWrittenOrCreatedBeforeTheFileIsNamed)
{
    const std::string path = pathIn("GlimmerstackHud.log");
    writeLog("IPCServer", "dropped");
    EXPECT_FALSE(std::filesystem::exists(path));
    // The path stays empty until a file is named, even though a line has already been written.
    EXPECT_EQ(logFilePath(), "");

    // Lines before setLogFile are not kept for later either.
    setLogFile(path);
    writeLog("IPCServer", "kept");
    const std::vector<std::string> lines = readLogLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(25), buildDateBody);
    EXPECT_EQ(lines[1].substr(25), "[Hud Main][IPCServer] kept");
}

TEST_F(LogTest, LinesHaveTimeStampThreadTagCategoryAndEndInCrLf)
{
    const std::string path = pathIn("GlimmerstackHud.log");
    setLogFile(path);
    writeLog("WindowUpdaterServer", "first");
    writeLog("BitmapManager (Error)", "two\nlines");
    writeLog("", "");

    uint32_t workerId = 0;
    std::thread worker([&] {
        // Written by the worker and read only after join(), so the plain variable needs no lock.
        workerId = ThreadIdentity::currentId();
        writeLog("IPCServer", "from the command thread");
    });
    worker.join();

    const std::vector<std::string> lines = readLogLines(path);
    // The main thread is tagged by name, while the worker is tagged by its id padded to eight
    // digits, so an id of 42 would give "[00000042]". Empty category and message still produce a
    // full line.
    const std::vector<std::string> bodies = {
        buildDateBody,
        "[Hud Main][WindowUpdaterServer] first",
        "[Hud Main][BitmapManager (Error)] two\nlines",  // a message's own line break is kept as it is
        "[Hud Main][] ",
        formatText("[%08d][IPCServer] from the command thread", static_cast<int>(workerId)),
    };
    ASSERT_EQ(lines.size(), bodies.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(startsWithTimeStamp(lines[i])) << lines[i];
        EXPECT_EQ(lines[i].substr(25), bodies[i]);
    }
    EXPECT_NE(workerId, 0u);
}

TEST_F(LogTest, TheFirstFileStaysAndRunsAppend)
{
    const std::string first = pathIn("GlimmerstackHud.log");
    const std::string second = pathIn("other.log");
    setLogFile(first);
    writeLog("HudExe", "run one");
    setLogFile(second);  // the file is opened once per process: this changes nothing
    writeLog("HudExe", "still run one");
    EXPECT_FALSE(std::filesystem::exists(second));

    // A second process run appends to the same file, starting with its own build-date line.
    resetLogForTesting();
    setLogFile(first);
    writeLog("HudExe", "run two");

    const std::vector<std::string> lines = readLogLines(first);
    // Three build-date lines match the three setLogFile calls. The second call keeps the first
    // file but still adds its build-date line there, which is why one stands between "run one" and
    // "still run one".
    const std::vector<std::string> bodies = {
        buildDateBody,
        "[Hud Main][HudExe] run one",
        buildDateBody,
        "[Hud Main][HudExe] still run one",
        buildDateBody,
        "[Hud Main][HudExe] run two",
    };
    ASSERT_EQ(lines.size(), bodies.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(25), bodies[i]) << i;
}

TEST_F(LogTest, AFileThatCannotBeOpenedLosesLinesQuietly)
{
    // The parent directory does not exist and the log does not create it, so the open fails.
    // Neither setLogFile nor writeLog may report that to the caller.
    const std::string missing = pathIn("no-such-directory/GlimmerstackHud.log");
    setLogFile(missing);
    writeLog("IPCServer", "lost");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // The open is not retried, not even once the directory exists.
    std::filesystem::create_directories(pathIn("no-such-directory"));
    writeLog("IPCServer", "lost too");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(LogTest, MessageBoxOnlyWritesOneMessageLine)
{
    const std::string path = pathIn("GlimmerstackHud.log");
    setLogFile(path);
    const std::string text =
        "An error occurred in the internal Hud object thread.\nException: boom\n\nPlease restart Glimmerstack.";
    EXPECT_EQ(logMessageBox(text, "Fatal Hud Error", 0x204, nullptr, 0), 4);

    const std::vector<std::string> lines = readLogLines(path);
    ASSERT_EQ(lines.size(), 2u);
    // The message keeps its own line breaks and the caption follows in parentheses, so the whole
    // box is a single log entry.
    EXPECT_EQ(lines[1].substr(25), "[Hud Main][Message] " + text + " (Fatal Hud Error)");
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole)
{
    const std::string path = pathIn("GlimmerstackHud.log");
    setLogFile(path);
    constexpr int threads = 8;
    constexpr int linesPerThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, since the loop changes it while earlier threads are still
        // running.
        writers.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i)
                writeLog("Load", formatText("thread %d line %d", t, i));
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    const std::vector<std::string> lines = readLogLines(path);
    // One build-date line plus 8 times 200 messages makes 1601. A lost or split line would change
    // the total.
    ASSERT_EQ(lines.size(), 1u + threads * linesPerThread);
    // Holds the number expected next from each thread. Lines of different threads may mix freely,
    // but within one thread they must count up from 0 without gaps.
    std::vector<int> next(threads, 0);
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(startsWithTimeStamp(lines[i])) << lines[i];
        int t = -1;
        int n = -1;
        const size_t body = lines[i].find("[Load] ");
        ASSERT_NE(body, std::string::npos) << lines[i];
        // Parsing starts at the category, past the stamp and the varying thread tag. Both numbers
        // must be read, or the line was damaged.
        ASSERT_EQ(std::sscanf(lines[i].c_str() + body, "[Load] thread %d line %d", &t, &n), 2) << lines[i];
        // Must stop the test on failure, because t is used as an index on the next line.
        ASSERT_TRUE(t >= 0 && t < threads);
        EXPECT_EQ(n, next[static_cast<size_t>(t)]++) << "each thread's lines keep their order";
    }
}

} // namespace
