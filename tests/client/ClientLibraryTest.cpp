// The client library against the real HUD. The HUD program comes from the
// environment variable GSHUD_TEST_SERVER (a Windows path); each test starts its
// own HUD and gives it a fresh data directory, whose log tells what it executed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>

#include "gshud_client.h"

namespace {

std::string serverPath()
{
    const char* path = std::getenv("GSHUD_TEST_SERVER");
    return path ? path : "";
}

class TempDirectory {
public:
    TempDirectory()
    {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        path_ = std::string(base) + "gshud-client-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter()++);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempDirectory()
    {
        DeleteFileA(logPath().c_str());
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string logPath() const { return path_ + "\\GlimmerstackHud.log"; }
    std::string log() const
    {
        std::ifstream in(logPath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }
    std::string path_;
};

// Every test of the library runs in both modes: the caller's thread runs the
// conversation, or the library's own thread does.
class ClientLibrary : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (serverPath().empty())
            GTEST_SKIP() << "GSHUD_TEST_SERVER does not name the HUD program";
        gshud_options_init(&options_);
        options_.threaded = GetParam() ? 1 : 0;
        path_ = serverPath();
        options_.server_path = path_.c_str();
        options_.connect_timeout_ms = 120000; // a cold Wine can take long to start a program
    }
    void TearDown() override
    {
        if (client_)
            gshud_close(client_, 5000, 10000);
    }

    gshud_status open()
    {
        const gshud_status status = gshud_open(&options_, &client_);
        EXPECT_EQ(status, GSHUD_OK) << gshud_error_text(nullptr);
        return status;
    }
    // Closes the client (the started HUD exits) and answers the HUD's log.
    std::string closeAndReadLog(const TempDirectory& data)
    {
        EXPECT_EQ(gshud_close(client_, 10000, 10000), GSHUD_OK) << gshud_error_text(nullptr);
        client_ = nullptr;
        return data.log();
    }

    // A HUD started by the test itself, for a client to attach to; its process handle.
    HANDLE startHud()
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string commandLine = "\"" + path_ + "\"";
        if (!CreateProcessA(path_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return nullptr;
        CloseHandle(process.hThread);
        return process.hProcess;
    }

    gshud_options options_{};
    std::string path_;
    gshud_client* client_ = nullptr;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++found;
    return found;
}

std::string closingLine(int executed) { return "Closing. " + std::to_string(executed) + " executed."; }

// More text than one area holds goes out in several batches, every line whole and
// in order; the HUD's closing line counts what it executed.
TEST_P(ClientLibrary, LinesReachTheHudInOrderAcrossBatches)
{
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, ("GSKH:Directory\t" + data.path()).c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, "GSKH:LogCommands\ttrue"), GSHUD_OK);
    // Each line about 200 bytes: 3000 of them are more than twice the area, so
    // they go out in at least three batches. How many are still queued when
    // the last send returns depends on how fast the HUD takes them, so only
    // the flush's end is checked.
    const std::string filler(180, '0');
    for (int i = 1; i <= 3000; ++i)
        ASSERT_EQ(gshud_send(client_, ("GSKH:Base\t" + std::to_string(i) + filler).c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_flush(client_, 60000), GSHUD_OK) << gshud_error_text(client_);
    EXPECT_EQ(gshud_queued_lines(client_), 0u);
    // The flush means the HUD took the last batch, not that it ran it: a client
    // leaving now would cut that batch short. Its last line in the log says it ran.
    const std::string lastLine = "GSKH:Base\t3000" + filler;
    for (int waited = 0; waited < 30000 && data.log().find(lastLine) == std::string::npos; waited += 50)
        Sleep(50);

    const std::string log = closeAndReadLog(data);
    EXPECT_EQ(count(log, "Executing command: GSKH:Base\t"), 3000u);
    EXPECT_NE(log.find("Executing command: GSKH:Base\t1" + filler + "\r\n"), std::string::npos);
    EXPECT_LT(log.find("GSKH:Base\t2999" + filler), log.find("GSKH:Base\t3000" + filler));
    EXPECT_NE(log.find(closingLine(3002)), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

// A HUD that does not take lines pushes back: past the queue limit a line is
// refused, nothing is lost, and once the HUD took the queue the next one goes.
TEST_P(ClientLibrary, BackPressureRefusesLinesUntilTheHudCatchesUp)
{
    TempDirectory data;
    options_.queue_limit_bytes = 4096;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, ("GSKH:Directory\t" + data.path()).c_str()), GSHUD_OK);
    // The first line sits in the area until the HUD's next look; the rest queue behind it.
    const std::string line = "GSKH:Base\t" + std::string(990, '0');
    int accepted = 0;
    gshud_status status = GSHUD_OK;
    while (accepted < 100 && (status = gshud_send(client_, line.c_str())) == GSHUD_OK)
        ++accepted;
    ASSERT_EQ(status, GSHUD_QUEUE_FULL) << "accepted " << accepted;
    EXPECT_NE(std::string(gshud_error_text(client_)).find("limit 4096"), std::string::npos)
        << gshud_error_text(client_);

    ASSERT_EQ(gshud_flush(client_, 20000), GSHUD_OK) << gshud_error_text(client_);
    EXPECT_EQ(gshud_send(client_, line.c_str()), GSHUD_OK);
    const std::string log = closeAndReadLog(data);
    EXPECT_NE(log.find(closingLine(accepted + 2)), std::string::npos) << "accepted " << accepted;
}

// A client can attach to a HUD that runs already; the HUD ends with the conversation.
TEST_P(ClientLibrary, AttachesToARunningHud)
{
    const HANDLE hud = startHud();
    ASSERT_NE(hud, nullptr);

    TempDirectory data;
    options_.server_path = nullptr;
    options_.deliver_keepalives = 1;
    ASSERT_EQ(open(), GSHUD_OK);
    EXPECT_EQ(gshud_server_process(client_), nullptr);
    // How a tracker finds a running HUD without opening a conversation.
    EXPECT_NE(FindWindowA("GlimmerstackHudFrame", "GlimmerstackHud"), nullptr);
    EXPECT_EQ(gshud_send(client_, ("GSKH:Directory\t" + data.path()).c_str()), GSHUD_OK);

    // The keep-alive, asked for here, comes about ten times a second.
    char line[64];
    size_t length = 0;
    ASSERT_EQ(gshud_receive(client_, line, sizeof line, &length, 10000), GSHUD_OK) << gshud_error_text(client_);
    EXPECT_STREQ(line, "-1\tPing\tPing");
    EXPECT_EQ(length, 12u);
    // A buffer too small leaves the line queued and says what it needs.
    char small[4];
    ASSERT_EQ(gshud_receive(client_, small, sizeof small, &length, 10000), GSHUD_BAD_ARGUMENT);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(gshud_receive(client_, line, sizeof line, &length, 0), GSHUD_OK);
    EXPECT_STREQ(line, "-1\tPing\tPing");

    EXPECT_EQ(gshud_close(client_, 10000, 10000), GSHUD_OK);
    client_ = nullptr;
    EXPECT_EQ(WaitForSingleObject(hud, 20000), WAIT_OBJECT_0) << "the HUD outlived its client";
    CloseHandle(hud);
    EXPECT_NE(data.log().find("Closing. 1 executed."), std::string::npos);
}

// A HUD that dies closes no conversation; the client sees its DDE window gone
// and stops sending, whether it started the HUD or attached to it.
TEST_P(ClientLibrary, AnAttachedClientSeesTheHudDie)
{
    const HANDLE hud = startHud();
    ASSERT_NE(hud, nullptr);
    options_.server_path = nullptr;
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_directory(client_, data.path().c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_flush(client_, 10000), GSHUD_OK);
    ASSERT_TRUE(TerminateProcess(hud, 3));
    WaitForSingleObject(hud, 10000);
    CloseHandle(hud);
    gshud_status status = GSHUD_OK;
    for (int waited = 0; waited < 10000 && (status = gshud_poll(client_)) == GSHUD_OK; waited += 20)
        Sleep(20);
    EXPECT_EQ(status, GSHUD_DISCONNECTED);
    EXPECT_EQ(gshud_send(client_, "GSKH:Base\t1"), GSHUD_DISCONNECTED);
    EXPECT_EQ(FindWindowA("GlimmerstackHudFrame", "GlimmerstackHud"), nullptr);
    gshud_close(client_, 1000, 1000);
    client_ = nullptr;
}

// Errors are codes with a text that says what to do about them.
TEST_P(ClientLibrary, ErrorsAreCodesWithAText)
{
    struct OpenCase {
        const char* name;
        const char* serverPath;
        gshud_status status;
        const char* inText;
    } opens[] = {
        {"no HUD to attach to", nullptr, GSHUD_UNREACHABLE, "GlimmerstackHud:IPC"},
        {"no such program", "Z:\\nowhere\\GlimmerstackHud.exe", GSHUD_START_FAILED, "cannot start"},
    };
    for (const OpenCase& c : opens) {
        SCOPED_TRACE(c.name);
        gshud_options options;
        gshud_options_init(&options);
        options.threaded = options_.threaded;
        options.server_path = c.serverPath;
        options.connect_timeout_ms = 300;
        gshud_client* client = reinterpret_cast<gshud_client*>(1);
        EXPECT_EQ(gshud_open(&options, &client), c.status);
        EXPECT_EQ(client, nullptr);
        EXPECT_NE(std::string(gshud_error_text(nullptr)).find(c.inText), std::string::npos) << gshud_error_text(nullptr);
    }

    // Options are not optional: the defaults come from gshud_options_init.
    gshud_client* none = reinterpret_cast<gshud_client*>(1);
    EXPECT_EQ(gshud_open(nullptr, &none), GSHUD_BAD_ARGUMENT);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(std::string(gshud_error_text(nullptr)).find("gshud_options_init"), std::string::npos);

    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    gshud_client* second = nullptr;
    EXPECT_EQ(gshud_open(&options_, &second), GSHUD_BAD_ARGUMENT);
    EXPECT_EQ(second, nullptr);

    struct SendCase {
        const char* name;
        std::string line;
        gshud_status status;
    } sends[] = {
        {"a line end inside", "GSKH:Base\t1\r\nGSKH:Base\t2", GSHUD_LINE_REFUSED},
        {"a lone line feed", "GSKH:Base\t1\nx", GSHUD_LINE_REFUSED},
        {"longer than the area", "GSKH:Base\t" + std::string(gshud_area_size(), '0'), GSHUD_LINE_REFUSED},
        {"just fits", "GSKH:Base\t" + std::string(gshud_area_size() - 12, '0'), GSHUD_OK},
    };
    for (const SendCase& c : sends) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gshud_send(client_, c.line.c_str()), c.status) << gshud_error_text(client_);
    }
    EXPECT_EQ(gshud_send(client_, nullptr), GSHUD_BAD_ARGUMENT);
    EXPECT_EQ(gshud_send(nullptr, "GSKH:Base\t1"), GSHUD_BAD_ARGUMENT);
    EXPECT_STREQ(gshud_status_name(GSHUD_QUEUE_FULL), "GSHUD_QUEUE_FULL");

    // After the conversation is gone nothing more is sent.
    ASSERT_EQ(gshud_flush(client_, 20000), GSHUD_OK);
    gshud_disconnect(client_);
    EXPECT_EQ(gshud_send(client_, "GSKH:Base\t1"), GSHUD_DISCONNECTED);
    unsigned long code = 99;
    EXPECT_EQ(gshud_wait_server(client_, 20000, &code), GSHUD_OK) << gshud_error_text(client_);
    EXPECT_EQ(code, 0u);
}

// The typed calls write the lines a tracker would write by hand, and the HUD runs
// them; a field that would break its line is refused, named, and nothing is queued.
TEST_P(ClientLibrary, TypedCallsSendTheLinesTheHudRuns)
{
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_directory(client_, data.path().c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_log_commands(client_, 1), GSHUD_OK);
    EXPECT_EQ(gshud_item_new_text(client_, 10, "vpip", "23", 16777215, 0, "8,74,Tahoma,90,92,false", 100, 200, "VPIP: ",
                                  "", 0, 0, "0,20,255|20,100,65280"),
              GSHUD_OK);
    EXPECT_EQ(gshud_text_set_text(client_, 10, "24"), GSHUD_OK);
    EXPECT_EQ(gshud_item_set_tooltip(client_, 10, "VPIP\t23"), GSHUD_LINE_REFUSED);
    EXPECT_NE(std::string(gshud_error_text(client_)).find("\"tooltip\""), std::string::npos)
        << gshud_error_text(client_);
    EXPECT_EQ(gshud_text_set_text(client_, 10, nullptr), GSHUD_BAD_ARGUMENT);
    EXPECT_EQ(gshud_cards_set_cards(client_, 11, "Ah,Kd", -3.5), GSHUD_OK);
    EXPECT_EQ(gshud_base(client_, 7), GSHUD_OK);
    EXPECT_EQ(gshud_log_closing(client_), GSHUD_OK);
    ASSERT_EQ(gshud_flush(client_, 20000), GSHUD_OK) << gshud_error_text(client_);
    for (int waited = 0; waited < 20000 && data.log().find("Closing\r\n") == std::string::npos; waited += 50)
        Sleep(50);

    const std::string log = closeAndReadLog(data);
    for (const char* line : {
             "GSKH:TableItem\t10\tnew\tTableItemText\tvpip\t23\t16777215\t0\t8,74,Tahoma,90,92,false\t100,200\t"
             "VPIP: \t\t0\t0\t0,20,255|20,100,65280\r\n",
             "GSKH:TableItemText\t10\tsetText\t24\r\n",
             "GSKH:TableItemCards\t11\tsetCards\tAh,Kd\t-3.5\r\n",
             "GSKH:Base\t7\r\n",
             "GSKH:Close\r\n",
         }) {
        EXPECT_NE(log.find(std::string("Executing command: ") + line), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("setToolTip"), std::string::npos) << "a refused call queued nothing";
    EXPECT_NE(log.find(closingLine(7)), std::string::npos) << log;
}

// The HUD's own copy of the process handle: the library closes its own once
// it has started another HUD in place of the one that ended.
HANDLE ownHandle(const gshud_client* client)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), static_cast<HANDLE>(gshud_server_process(client)), GetCurrentProcess(), &copy,
                    0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

// Lines until the revival's notice; false when none came within timeoutMs.
bool receiveRestartNotice(gshud_client* client, int timeoutMs)
{
    char line[1024];
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (GetTickCount64() < deadline) {
        const gshud_status status = gshud_receive(client, line, sizeof line, nullptr, 200);
        if (status == GSHUD_OK && std::string(line) == "-1\tHud\trestarted")
            return true;
        if (status != GSHUD_OK && status != GSHUD_TIMEOUT)
            return false;
    }
    return false;
}

// With keep_state a killed HUD comes back, in either mode: the caller hears of
// it once and counts it, the new HUD gets the session's state first and then
// the lines sent during the outage, in order, each once.
TEST_P(ClientLibrary, AKilledHudComesBackWithTheStateAndThenTheOutagesLines)
{
    TempDirectory data;
    options_.keep_state = 1;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_directory(client_, data.path().c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_log_commands(client_, 1), GSHUD_OK);
    ASSERT_EQ(gshud_item_new_text(client_, 10, "vpip", "23", 16777215, 0, "8,74,Tahoma,90,92,false", 100, 200, "",
                                  "", 0, 0, ""),
              GSHUD_OK);
    ASSERT_EQ(gshud_item_set_tooltip(client_, 10, "before"), GSHUD_OK);
    ASSERT_EQ(gshud_flush(client_, 20000), GSHUD_OK) << gshud_error_text(client_);
    EXPECT_EQ(gshud_restart_count(client_), 0u);
    // Taken is not yet carried out: the first HUD is killed once its log shows the lines ran.
    for (int waited = 0; waited < 20000 && data.log().find("setToolTip\tbefore") == std::string::npos; waited += 50)
        Sleep(50);

    const HANDLE first = ownHandle(client_);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(TerminateProcess(first, 9));
    ASSERT_EQ(WaitForSingleObject(first, 20000), WAIT_OBJECT_0);
    CloseHandle(first);
    std::vector<std::string> outage;
    for (int n = 0; n < 12; ++n) {
        outage.push_back("outage " + std::to_string(n));
        ASSERT_EQ(gshud_item_set_tooltip(client_, 10, outage.back().c_str()), GSHUD_OK) << gshud_error_text(client_);
    }
    ASSERT_TRUE(receiveRestartNotice(client_, 120000)) << gshud_error_text(client_);
    EXPECT_EQ(gshud_restart_count(client_), 1u);
    EXPECT_EQ(gshud_poll(client_), GSHUD_OK) << gshud_error_text(client_);
    ASSERT_EQ(gshud_flush(client_, 20000), GSHUD_OK) << gshud_error_text(client_);
    const std::string last = "setToolTip\t" + outage.back() + "\r\n";
    for (int waited = 0; waited < 20000 && data.log().find(last) == std::string::npos; waited += 50)
        Sleep(50);
    EXPECT_FALSE(receiveRestartNotice(client_, 1000)) << "one notice per restart";

    const std::string log = closeAndReadLog(data);
    const size_t began = log.rfind("Hud process began.");
    ASSERT_NE(began, std::string::npos);
    ASSERT_GT(began, log.find("Hud process began.")) << "a second HUD wrote to the log";
    const std::string second = log.substr(began);
    const size_t rebuilt = second.find("GSKH:TableItem\t10\tnew\tTableItemText\tvpip");
    ASSERT_NE(rebuilt, std::string::npos) << "the item made again";
    size_t previous = rebuilt;
    for (const std::string& tip : outage) {
        SCOPED_TRACE(tip);
        const std::string line = "Executing command: GSKH:TableItem\t10\tsetToolTip\t" + tip + "\r\n";
        EXPECT_EQ(count(log, line), 1u) << "once, in the whole log";
        const size_t at = second.find(line);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, previous) << "after the state and the line before";
        previous = at;
    }
}

// ---- The threaded mode's own promises ----

class ThreadedClient : public ClientLibrary {};

// Several threads send at once: every line arrives once, and each thread's lines
// arrive in the order that thread sent them.
TEST_P(ThreadedClient, LinesFromSeveralThreadsArriveWholeAndInEachThreadsOrder)
{
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, ("GSKH:Directory\t" + data.path()).c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, "GSKH:LogCommands\ttrue"), GSHUD_OK);
    constexpr int kThreads = 4;
    constexpr int kLines = 600;
    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([this, t, &refused] {
            for (int i = 0; i < kLines; ++i) {
                const std::string line = "GSKH:Base\t" + std::to_string((t + 1) * 100000 + i) + std::string(100, ' ');
                gshud_status status;
                // Back-pressure may refuse for a moment; nothing is lost when the sender retries.
                while ((status = gshud_send(client_, line.c_str())) == GSHUD_QUEUE_FULL)
                    Sleep(1);
                if (status != GSHUD_OK)
                    ++refused;
            }
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_EQ(gshud_flush(client_, 60000), GSHUD_OK) << gshud_error_text(client_);
    const std::string lastOf = "Executing command: GSKH:Base\t";
    for (int waited = 0; waited < 30000 && count(data.log(), lastOf) < size_t(kThreads * kLines); waited += 50)
        Sleep(50);

    const std::string log = closeAndReadLog(data);
    EXPECT_EQ(count(log, lastOf), size_t(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        size_t previous = 0;
        for (int i = 0; i < kLines; ++i) {
            const size_t at = log.find(lastOf + std::to_string((t + 1) * 100000 + i) + " ");
            ASSERT_NE(at, std::string::npos) << "line " << i << " is missing";
            ASSERT_GT(at, previous) << "line " << i << " ran before the line sent before it";
            previous = at;
        }
    }
    EXPECT_NE(log.find(closingLine(kThreads * kLines + 2)), std::string::npos);
}

// Nobody polls: the library's thread keeps the HUD's area emptied, and the
// callback hears each line on that thread, then once more when the HUD is gone.
TEST_P(ThreadedClient, TheCallbackHearsEveryLineAndTheHudsEndWithoutPolling)
{
    struct Heard {
        std::mutex mutex;
        std::condition_variable changed;
        int pings = 0;
        int others = 0;
        bool ended = false;
        std::set<DWORD> threads;
    } heard;
    options_.deliver_keepalives = 1;
    options_.on_line = [](void* context, const char* line, size_t length) {
        Heard& h = *static_cast<Heard*>(context);
        std::lock_guard<std::mutex> lock(h.mutex);
        h.threads.insert(GetCurrentThreadId());
        if (!line)
            h.ended = true;
        else if (std::string(line, length) == "-1\tPing\tPing")
            ++h.pings;
        else
            ++h.others;
        h.changed.notify_all();
    };
    options_.callback_context = &heard;
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, ("GSKH:Directory\t" + data.path()).c_str()), GSHUD_OK);
    // Two seconds of nothing from this thread: about twenty keep-alives come meanwhile.
    Sleep(2000);
    {
        std::unique_lock<std::mutex> lock(heard.mutex);
        EXPECT_GE(heard.pings, 10);
        EXPECT_EQ(heard.others, 0);
        EXPECT_EQ(heard.threads.count(GetCurrentThreadId()), 0u) << "the callback ran on the caller's thread";
        EXPECT_EQ(heard.threads.size(), 1u);
    }
    char line[64];
    EXPECT_EQ(gshud_receive(client_, line, sizeof line, nullptr, 0), GSHUD_BAD_ARGUMENT)
        << "the lines went to the callback";

    // The HUD dies: the conversation ends, the callback says so once, sending stops.
    ASSERT_TRUE(TerminateProcess(static_cast<HANDLE>(gshud_server_process(client_)), 3));
    {
        std::unique_lock<std::mutex> lock(heard.mutex);
        EXPECT_TRUE(heard.changed.wait_for(lock, std::chrono::seconds(20), [&] { return heard.ended; }));
    }
    for (int waited = 0; waited < 5000 && gshud_connected(client_); waited += 10)
        Sleep(10);
    EXPECT_EQ(gshud_send(client_, "GSKH:Base\t1"), GSHUD_DISCONNECTED);
    EXPECT_EQ(gshud_poll(client_), GSHUD_DISCONNECTED);
    gshud_close(client_, 1000, 1000);
    client_ = nullptr;
}

// With keep_state the callback hears of a revival as a line, never as the end:
// the end comes once, when the client closes.
TEST_P(ThreadedClient, TheCallbackHearsARevivalAsALineAndTheEndOnlyAtTheClose)
{
    struct Heard {
        std::mutex mutex;
        std::condition_variable changed;
        int notices = 0;
        int ends = 0;
    } heard;
    options_.keep_state = 1;
    options_.on_line = [](void* context, const char* line, size_t length) {
        Heard& h = *static_cast<Heard*>(context);
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!line)
            ++h.ends;
        else if (std::string(line, length) == "-1\tHud\trestarted")
            ++h.notices;
        h.changed.notify_all();
    };
    options_.callback_context = &heard;
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_directory(client_, data.path().c_str()), GSHUD_OK);
    ASSERT_EQ(gshud_flush(client_, 20000), GSHUD_OK);
    const unsigned long firstId = gshud_server_process_id(client_);

    ASSERT_TRUE(TerminateProcess(static_cast<HANDLE>(gshud_server_process(client_)), 9));
    {
        // Waiting, this thread answers what is sent to it, as a caller's thread must
        // while the library's thread reaches the new HUD.
        std::unique_lock<std::mutex> lock(heard.mutex);
        for (int waited = 0; waited < 120000 && heard.notices == 0; waited += 10) {
            heard.changed.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            lock.lock();
        }
        EXPECT_EQ(heard.notices, 1);
        EXPECT_EQ(heard.ends, 0) << "the outage is not the end";
    }
    EXPECT_EQ(gshud_restart_count(client_), 1u);
    EXPECT_NE(gshud_server_process_id(client_), firstId) << "the process is the new HUD's";
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(gshud_server_process(client_)), 0), WAIT_TIMEOUT);
    EXPECT_EQ(gshud_send(client_, "GSKH:Base\t1"), GSHUD_OK);
    EXPECT_EQ(gshud_close(client_, 10000, 10000), GSHUD_OK) << gshud_error_text(nullptr);
    client_ = nullptr;
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.notices, 1);
    EXPECT_EQ(heard.ends, 1);
}

// Without a callback, the lines wait in the queue that gshud_receive reads, from any thread.
TEST_P(ThreadedClient, ReceiveWaitsOnAnyThreadWithoutAPollingDuty)
{
    options_.deliver_keepalives = 1;
    TempDirectory data;
    ASSERT_EQ(open(), GSHUD_OK);
    ASSERT_EQ(gshud_send(client_, ("GSKH:Directory\t" + data.path()).c_str()), GSHUD_OK);
    Sleep(1500);
    char line[64];
    int queued = 0;
    while (gshud_receive(client_, line, sizeof line, nullptr, 0) == GSHUD_OK)
        ++queued;
    EXPECT_GE(queued, 8) << "the library's thread emptied the HUD's area meanwhile";
    std::string other;
    std::thread reader([&] {
        char buffer[64];
        if (gshud_receive(client_, buffer, sizeof buffer, nullptr, 5000) == GSHUD_OK)
            other = buffer;
    });
    reader.join();
    EXPECT_EQ(other, "-1\tPing\tPing");
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadedClient, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("Threaded"); });

INSTANTIATE_TEST_SUITE_P(Modes, ClientLibrary, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SingleThread");
                         });

} // namespace
