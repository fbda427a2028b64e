/*
 * Checks how the dispatcher works through a batch of text: how it splits it into lines, what it
 * logs for them, when it stops early, and how the process-wide commands store settings or act on
 * the client's process. run() executes a batch and returns the log lines it added, while executed_
 * and stop_ hold the flags the dispatcher set. What is logged depends on how many lines the
 * dispatcher has executed so far, so tests that compare whole logs either start from a new
 * dispatcher or first bring the count to a known value. The suite names are aliases of one
 * fixture.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "app/DispatcherFixture.h"
#include "core/ClientDeparture.h"
#include "platform/native/FakeProcessControl.h"

using namespace std::string_literals;
using Lines = std::vector<std::string>;

namespace {

// rfind with position 0 tries the prefix at the start of the line and nowhere else, so a prefix
// quoted later in a line does not count.
int countStartingWith(const Lines& lines, const std::string& prefix)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

} // namespace

using DispatcherBatch = DispatcherFixture;

TEST_F(DispatcherBatch, SplitsLinesAtCrLfAndSkipsEmptyOnes)
{
    // The count covers refused lines too, and executed turns true for them as well: a lone CR is a
    // line that gets refused. In "\r\r\n\n" the middle two characters form the one line end, which
    // leaves the lines "\r" and "\n". A stray CR or LF inside the argument of Base makes it no
    // plain number, and it then reads as 0.
    struct Case {
        std::string batch;
        bool executed;
        int64_t count;
        int itemBase;
    } cases[] = {
        {"GSKH:Base\t1\r\nGSKH:Base\t2", true, 2, 2},
        {"GSKH:Base\t5\r\n\r\n\r\nGSKH:Base\t6\r\n", true, 2, 6},
        {"\r\n\r\n", false, 0, 0},
        {"", false, 0, 0},
        // A lone LF or CR is part of the line, not its end.
        {"GSKH:Base\t5\nGSKH:Base\t6", true, 1, 0},
        {"GSKH:Base\t5\r", true, 1, 0},
        {"\r", true, 1, 0},
        {"\r\r\n\n", true, 2, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        run(c.batch);
        EXPECT_EQ(executed_, c.executed) << c.batch;
        EXPECT_EQ(dispatcher_->executedCount(), c.count) << c.batch;
        EXPECT_EQ(dispatcher_->itemBase(), c.itemBase) << c.batch;
        EXPECT_FALSE(stop_);
    }
}

TEST_F(DispatcherBatch, ExecutedIsNeverClearedByTheDispatcher)
{
    // Starts as true and meets a batch without a line to run. The dispatcher sets this flag but
    // leaves clearing it to the caller.
    bool executed = true;
    bool stop = false;
    dispatcher_->executeText("\r\n", executed, stop);
    EXPECT_TRUE(executed);
}

TEST_F(DispatcherBatch, LogsTheFirstLinesAndEveryFailure)
{
    EXPECT_EQ(run("GSKH:Base\t7"), (Lines{"[IPCServer] Executing command: GSKH:Base\t7",
                                          "[IPCServer] Successfully executed: GSKH:Base\t7"}));
    EXPECT_EQ(run("Nonsense"),
              (Lines{"[IPCServer] Executing command: Nonsense", "[IPCServer] NOT executed: Nonsense"}));

    std::string batch;
    for (int i = 0; i < 60; ++i)
        batch += "GSKH:Base\t7\r\n";
    const Lines lines = run(batch);
    // Lines 1 and 2 went before: "Executing" for lines 3..9, "Successfully" for lines 3..49.
    EXPECT_EQ(countStartingWith(lines, "[IPCServer] Executing command: "), 7);
    EXPECT_EQ(countStartingWith(lines, "[IPCServer] Successfully executed: "), 47);
    // One accepted line, one refused line and the 60 of the batch: refused lines use up the
    // logging limits like the others.
    EXPECT_EQ(dispatcher_->executedCount(), 62);

    // Late failures are still logged, except for lines that mention "delete".
    EXPECT_EQ(run("GSKH:Unknown\t1\r\nGSKH:TableItem\t9000\tdelete\r\nGSKH:Base\t1"),
              (Lines{"[IPCServer] NOT executed: GSKH:Unknown\t1"}));
}

// A client that wants a session it can play again asks for every line; the
// usual short log comes back when it asks for that.
TEST_F(DispatcherBatch, LogsEveryLineWhileTheClientAsksForIt)
{
    std::string quiet;
    for (int i = 0; i < 60; ++i)
        quiet += "GSKH:Base\t7\r\n";
    run(quiet);
    // Confirms that the short log has fallen silent; otherwise the lines logged below could come
    // from the usual limits and not from the switch.
    ASSERT_EQ(run("GSKH:Base\t7"), Lines{}); // past the usual limits: nothing

    // The switch itself was taken before it was on; the line it writes marks where the full record starts.
    EXPECT_EQ(run("GSKH:LogCommands\ttrue\r\nGSKH:Base\t8\r\nGSKH:TableItem\t9000\tdelete"),
              (Lines{"[IPCServer] Every command line is logged from here on.",
                     "[IPCServer] Executing command: GSKH:Base\t8",
                     "[IPCServer] Executing command: GSKH:TableItem\t9000\tdelete"}));
    EXPECT_EQ(dispatcher_->itemBase(), 8);
    // Asking again while the record is on changes nothing, so the line is recorded without a
    // second announcement. The line that turns the record off is still recorded, because it is
    // logged before it takes effect.
    EXPECT_EQ(run("GSKH:LogCommands\ttrue"), Lines{"[IPCServer] Executing command: GSKH:LogCommands\ttrue"});

    EXPECT_EQ(run("GSKH:LogCommands\tfalse\r\nGSKH:Base\t9"),
              (Lines{"[IPCServer] Executing command: GSKH:LogCommands\tfalse",
                     "[IPCServer] Command lines are logged as usual from here on."}));
}

// A careless client's huge lines must not fill the disk: command text in the
// log is cut at 1024 bytes, with the line's whole length noted.
TEST_F(DispatcherBatch, LogsAtMostAKilobyteOfEachLine)
{
    // "GSKH:Nothing" and its tab take 13 bytes, so the result is exactly length bytes long. A
    // length below 13 would wrap around. The shorter results are prefixes of the longer ones,
    // which lets unknown(1024) stand for the cut text.
    const auto unknown = [](size_t length) { return "GSKH:Nothing\t" + std::string(length - 13, 'x'); };
    struct Case {
        std::string line;
        std::string logged; // as it appears after "NOT executed: " and after "Active command: "
    } cases[] = {
        {unknown(1024), unknown(1024)},
        {unknown(1025), unknown(1024) + "... (cut, 1025 bytes in all)"},
        {unknown(262144), unknown(1024) + "... (cut, 262144 bytes in all)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        freshDispatcher();
        EXPECT_EQ(run(c.line), (Lines{"[IPCServer] Executing command: " + c.logged, "[IPCServer] NOT executed: " + c.logged}));
    }
    // A failing line is cut the same way.
    const std::string failing = "GSKH:WindowUpdater\t-1\tnew\t1\tStars\t" + std::string(5000, 'y') + "\t0,0,1,1\t0";
    const Lines lines = run(failing);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[IPCServer (Error)] Active command: " + failing.substr(0, 1024) + "... (cut, " +
                                std::to_string(failing.size()) + " bytes in all)");
}

// When the client leaves in the middle of a batch, the GUI thread waits for the
// command thread: the rest of the batch is dropped instead of executed.
TEST_F(DispatcherBatch, ALeavingClientsBatchIsDropped)
{
    // The departure is state outside the dispatcher, so it has to be cleared again before a line
    // can run. While it is set, not even the first line of a batch is executed.
    ClientDeparture::announce();
    EXPECT_EQ(run("GSKH:Base\t3\r\nGSKH:Base\t4"), (Lines{"[IPCServer] The client left: the rest of the batch is dropped."}));
    EXPECT_EQ(dispatcher_->itemBase(), 0);
    ClientDeparture::clear();
    run("GSKH:Base\t3");
    EXPECT_EQ(dispatcher_->itemBase(), 3);
}

TEST_F(DispatcherBatch, AnswersEachKindOfLine)
{
    // "silent" is a line that logs neither success nor refusal: a delete outside the table is
    // refused, but refusals of lines that mention "delete" are not logged. The table has 5000
    // entries, so 4999 is the last one a delete reaches. Creating at -1 is an error, while ids too
    // large in either direction are plain refusals. Rows that change item 5 or 12 expect "not"
    // because a new dispatcher has nothing there.
    struct Case {
        std::string line, outcome;
    } cases[] = {
        {"GSKH:Base\t7", "ok"},
        {"GSKH:BestPerformance", "ok"},
        {"GSKH:CoverOverlap\t10", "ok"},
        {"GSKH:AdjustWindowPos\tfalse", "ok"},
        {"GSKH:PerformanceOption\t2", "ok"},
        {"GSKH:Unknown\t1", "not"},
        {"gskh:Base\t7", "not"},
        {"Hello world", "not"},
        {"GSKH:TableItem", "not"},
        {"GSKH:TableItem\t12", "not"},
        {"GSKH:TableItem\t12\tdelete", "ok"},
        {"GSKH:TableItem\t4999\tdelete\textra\targs", "ok"},
        {"GSKH:TableItem\t5000\tdelete", "silent"},
        {"GSKH:TableItem\t-1\tdelete", "silent"},
        {"GSKH:TableItem\t12\tsetPosition\t30", "not"},
        {"GSKH:TableItem\t12\tcalculate", "not"},
        {"GSKH:TableItem\t-1\tnew\tTableItemGroupNL", "error: Trying to access a negative index"},
        {"GSKH:TableItem\t1000000\tnew\tTableItemGroupNL", "not"},
        {"GSKH:TableItem\t99999999999\tnew\tTableItemGroupNL", "not"},
        {"GSKH:TableItem\t-99999999999\tnew\tTableItemGroupNL", "not"},
        {"GSKH:TableItem\t5\tnew\tTableItemNothing", "not"},
        {"GSKH:TableItem\t5\tnew", "not"},
        {"GSKH:TableItem\t5\tNew\tTableItemGroupNL", "not"},
        {"GSKH:TableItemText\t5\tsetText\thi", "not"},
        {"GSKH:TableItemCards\t5\tsetCards\tAh,Kd\t1.5", "not"},
        {"GSKH:TableItemNoteEditor\t5\tsetNotes\ta\tb", "not"},
        {"GSKH:TableItemText", "not"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
    }
}

TEST_F(DispatcherBatch, ErrorEndsTheBatchButKeepsEarlierEffects)
{
    // Ten lines use up the nine that get an "Executing" entry, so the next batch logs just results
    // and errors. The failing line there is counted and the one after it is not reached, which
    // gives 10 + 2 = 12.
    run("GSKH:Base\t1\r\nGSKH:Base\t2\r\nGSKH:Base\t3\r\nGSKH:Base\t4\r\nGSKH:Base\t5\r\nGSKH:Base\t6\r\n"
        "GSKH:Base\t7\r\nGSKH:Base\t8\r\nGSKH:Base\t9\r\nGSKH:Base\t10");
    const Lines lines = run("GSKH:Base\t11\r\nGSKH:TableItem\t-5\tnew\tTableItemGroupNL\r\nGSKH:Base\t12");
    EXPECT_EQ(lines, (Lines{"[IPCServer] Successfully executed: GSKH:Base\t11",
                            "[Array (Error)] Trying to access a negative index",
                            "[IPCServer (Error)] Trying to access a negative index",
                            "[IPCServer (Error)] Active command: GSKH:TableItem\t-5\tnew\tTableItemGroupNL"}));
    EXPECT_EQ(dispatcher_->itemBase(), 11);
    EXPECT_EQ(dispatcher_->executedCount(), 12);
    EXPECT_TRUE(executed_);
    EXPECT_FALSE(stop_);

    // The next batch starts afresh.
    run("GSKH:Base\t13");
    EXPECT_EQ(dispatcher_->itemBase(), 13);
}

using DispatcherProcessTargets = DispatcherFixture;

TEST_F(DispatcherProcessTargets, StoreSettings)
{
    run("GSKH:BestPerformance\r\nGSKH:CoverOverlap\t-20\r\nGSKH:AdjustWindowPos\tfalse\r\nGSKH:Base\t100");
    EXPECT_TRUE(Settings::bestPerformance());
    EXPECT_EQ(Settings::coverOverlap(), -20);
    EXPECT_FALSE(Settings::adjustWindowPos());
    EXPECT_EQ(dispatcher_->itemBase(), 100);

    struct Case {
        std::string argument;
        bool value;
    } booleans[] = {{"true", true}, {"True", false}, {"1", false}, {"'true'", false}};
    for (const Case& c : booleans) {
        // Set to the opposite first, so the check passes only if the line really writes the value.
        // Just the exact word "true" counts, and quotes are not taken off here as they are for
        // item arguments.
        Settings::setAdjustWindowPos(!c.value);
        run("GSKH:AdjustWindowPos\t" + c.argument);
        EXPECT_EQ(Settings::adjustWindowPos(), c.value) << c.argument;
    }

    // The argument of a process target is the whole rest of the line, tabs included.
    run("GSKH:CoverOverlap\t5\t6");
    // "5", a tab and "6" together are no number and read as 0, which replaces the -20 stored
    // above.
    EXPECT_EQ(Settings::coverOverlap(), 0);
}

TEST_F(DispatcherProcessTargets, CloseWithoutTabIsAValidLine)
{
    // Brings the count to nine, so that Close is the tenth line and gets no "Executing" entry.
    while (dispatcher_->executedCount() < 9)
        run("GSKH:Base\t0");
    EXPECT_EQ(run("GSKH:Close"), (Lines{"[IPCServer] Closing", "[IPCServer] Successfully executed: GSKH:Close"}));
    EXPECT_FALSE(stop_);
}

TEST_F(DispatcherProcessTargets, DirectoryNamesTheDataAndTheLog)
{
    TempDirectory data;
    resetLogForTesting();
    run("GSKH:Directory\t" + data.path());
    EXPECT_EQ(Settings::dataDirectory(), data.path());
    EXPECT_EQ(logFilePath(), data.path() + "/GlimmerstackHud.log");

    // The command moved the log to the new directory, so the fixture's reader is pointed at that
    // file and starts from its beginning. The "Executing" entry was written before the move and is
    // not there; the success entry comes after it and is.
    logPath_ = logFilePath();
    consumed_ = 0;
    const Lines lines = newLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(countStartingWith(lines, "[System] Build date: "), 1);
    EXPECT_EQ(lines[1], "[HudExe] Hud process began.");
    EXPECT_EQ(lines[2], "[IPCServer] Successfully executed: GSKH:Directory\t" + data.path());
}

TEST_F(DispatcherProcessTargets, PerformanceSwitchStopsTheBatchAndLaterValuesKeepRunning)
{
    // The switch ends the batch at once: it gets no success entry, the Base and Close lines after
    // it do not run, and the count stays at 1.
    EXPECT_EQ(run("GSKH:PerformanceOption\t1\r\nGSKH:Base\t9\r\nGSKH:Close"),
              (Lines{"[IPCServer] Executing command: GSKH:PerformanceOption\t1",
                     "[IPCServer] Exiting thread due to performance option."}));
    EXPECT_TRUE(stop_);
    EXPECT_TRUE(executed_);
    EXPECT_EQ(Settings::performanceOption(), 1);
    EXPECT_EQ(dispatcher_->itemBase(), 0);
    EXPECT_EQ(dispatcher_->executedCount(), 1);

    // Batches now come from the GUI thread's timer: 0 and 2 are stored and the
    // lines after them still run.
    for (int option : {0, 2}) {
        // Adding 20 gives each round its own base, 20 and then 22, so a value left from the round
        // before can't pass the check.
        run("GSKH:PerformanceOption\t" + std::to_string(option) + "\r\nGSKH:Base\t" + std::to_string(option + 20));
        EXPECT_FALSE(stop_) << option;
        EXPECT_EQ(Settings::performanceOption(), option);
        EXPECT_EQ(dispatcher_->itemBase(), option + 20);
    }

    run("GSKH:Base\t1\r\nGSKH:PerformanceOption\t3\r\nGSKH:Base\t2");
    EXPECT_TRUE(stop_);
    EXPECT_EQ(Settings::performanceOption(), 3);
    EXPECT_EQ(dispatcher_->itemBase(), 1);
}

TEST_F(DispatcherProcessTargets, ProcessActsOnlyOnTheConversationPartner)
{
    // Masks have one bit for each processor: 1 is the first, 2 the second, 3 both. A client held
    // to the first of two processors moves from 1 to 2 and the HUD takes 1, so they no longer
    // share one. A client that already has 3 keeps it. With a single processor no mask is touched,
    // and the HUD's own stays at 3. The calls are compared in order, and refused rows expect none.
    struct Case {
        const char* name;
        uint32_t partner;
        std::string argument;
        int processors;
        bool clientExists;
        uint64_t clientMask;
        std::string outcome;
        Lines calls;
        uint64_t clientMaskAfter;
        uint64_t ownMaskAfter;
    } cases[] = {
        {"pinned client moves to the second processor", 1234, "1234", 2, true, 1, "ok",
         {"allowSetForegroundWindow 1234", "changeProcessAffinity 1234 -> 2", "setOwnAffinity 1"}, 2, 1},
        {"client on several processors stays", 1234, "1234", 4, true, 3, "ok",
         {"allowSetForegroundWindow 1234", "changeProcessAffinity 1234 -> 3", "setOwnAffinity 1"}, 3, 1},
        {"one processor: foreground only", 1234, "1234", 1, true, 1, "ok", {"allowSetForegroundWindow 1234"}, 1, 3},
        {"failing calls do not fail the command", 1234, "1234", 2, false, 0, "ok",
         {"allowSetForegroundWindow 1234", "changeProcessAffinity 1234 failed", "setOwnAffinity 1"}, 0, 1},
        {"another process", 1234, "999", 2, true, 1, "not", {}, 1, 3},
        {"no conversation", 0, "1234", 2, true, 1, "not", {}, 1, 3},
        {"not a number", 1234, "1234x", 2, true, 1, "not", {}, 1, 3},
        {"negative id", 1234, "-1234", 2, true, 1, "not", {}, 1, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        FakeProcessControl control;
        handProcessControl(&control);
        control.processors = c.processors;
        // The entry is made just for a client that exists, as its absence is what makes
        // changeProcessAffinity fail. The check below has the same condition, because operator[]
        // on a standard map would add the missing entry.
        if (c.clientExists)
            control.processAffinity[1234] = c.clientMask;
        setConversationPartnerProcessId(c.partner);

        const std::string line = "GSKH:Process\t" + c.argument;
        const std::string outcome = outcomeOf(line);
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(control.calls, c.calls) << c.name;
        if (c.clientExists) {
            EXPECT_EQ(control.processAffinity[1234], c.clientMaskAfter) << c.name;
        }
        EXPECT_EQ(control.ownAffinity, c.ownMaskAfter) << c.name;
    }
}

TEST_F(DispatcherProcessTargets, RefusedProcessCommandsSayWhy)
{
    setConversationPartnerProcessId(1234);
    // The id is the partner's, so the refusal comes from the missing process control alone. Once
    // one is handed over, a wrong id is refused before a call reaches it.
    EXPECT_EQ(run("GSKH:Process\t1234"),
              (Lines{"[IPCServer] Executing command: GSKH:Process\t1234", "[IPCServer (Error)] No process control available.",
                     "[IPCServer] NOT executed: GSKH:Process\t1234"}));
    FakeProcessControl control;
    handProcessControl(&control);
    EXPECT_EQ(run("GSKH:Process\t4321"),
              (Lines{"[IPCServer] Executing command: GSKH:Process\t4321",
                     "[IPCServer (Error)] Process 4321 is not the client's process (1234); its settings are left alone.",
                     "[IPCServer] NOT executed: GSKH:Process\t4321"}));
    EXPECT_TRUE(control.calls.empty());
}

using DispatcherBadInput = DispatcherFixture;

TEST_F(DispatcherBadInput, NeverCrashesAndLogsEveryRefusedLine)
{
    const std::string longField(200000, 'x');
    // The s suffix keeps the length of the literal; as a plain C string it would end at the zero
    // byte and lose what follows.
    const std::string binary = "\x01\x02\xff\xfe\x80\t\x7f\x00\x1b"s;
    // Zero means that the odd line is carried out. Id fields are read leniently: letters or a zero
    // byte give 0, while 200000 nines are out of range and refused. A type name is compared whole,
    // so a trailing zero byte makes it unknown. The setSize row is refused because a new
    // dispatcher has no item 1, not because of its numbers.
    struct Case {
        std::string batch;
        int notExecuted;
    } cases[] = {
        {"GSKH:TableItem\t" + longField + "\tsetPosition\t1,1", 1},
        {"GSKH:TableItem\t12\t" + longField, 1},
        {"GSKH:WindowUpdater\t1\tnew\t1\t" + longField + "\tL\t0,0,10,10\t0", 0},
        {"GSKH:WindowUpdater\t" + std::string(200000, '9') + "\tnew\t1\tname\tL\t0,0,10,10\t0", 1},
        // An id that is no number reads as 0, as every integer field does.
        {"GSKH:WindowUpdater\t" + longField + "\tnew\t1\tname\tL\t0,0,10,10\t0", 0},
        {binary + "\r\n" + binary, 2},
        {"GSKH:TableItem\t\0\tnew\tTableItemGroupNL"s, 0},
        {"GSKH:TableItem\t1\0\tnew\tTableItemGroupNL"s, 0},
        {"GSKH:TableItem\t1\tnew\tTableItemGroupNL\0"s, 1},
        {"\t\t\t\t", 1},
        {"GSKH:TableItem\t\t\t", 1},
        {"GSKH:Base\t" + longField, 0},
        {"GSKH:TableItem\t2147483647\tnew\tTableItemGroupNL", 1},
        {"GSKH:TableItem\t-2147483648\tsetPosition\t1", 1},
        {"GSKH:TableItem\t1\tsetSize\t99999999999999999999,-99999999999999999999", 1},
        {std::string(1000, '\t'), 1},
    };
    for (const Case& c : cases) {
        SetUp();
        const Lines lines = run(c.batch);
        // Shows the first 80 bytes of the batch, with unprintable ones escaped, to keep a failure
        // readable. The check after it makes sure that bad input ends in a refusal and not in an
        // error, which would drop the rest of the batch.
        EXPECT_EQ(countStartingWith(lines, "[IPCServer] NOT executed: "), c.notExecuted) << testing::PrintToString(c.batch.substr(0, 80));
        EXPECT_EQ(countStartingWith(lines, "[IPCServer (Error)]"), 0) << c.batch.substr(0, 80);
    }
}
