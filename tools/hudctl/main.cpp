// hudctl: a command-line client for the HUD. It creates the client's
// shared-memory area, optionally starts the server, opens the DDE conversation,
// writes command lines from a script or standard input, and prints every line
// the server sends. See README.md beside this file.
#include <windows.h>

#include <mmsystem.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "HudClient.h"
#include "Hostile.h"
#include "Replay.h"
#include "Script.h"
#include "core/Format.h"

namespace {

const char* usage =
    "usage: hudctl [options] [SCRIPT]\n"
    "Reads command lines and directives from SCRIPT, or standard input without one.\n"
    "  --start PATH          start the server program first\n"
    "  --quiet-pings         do not print keep-alive lines\n"
    "  --no-revive           let a started server that ends stay gone (by default a new one\n"
    "                        is started and given the session's state)\n"
    "  --client-log PATH     where the client library logs its restarts of the server\n"
    "  --no-area             never create the client area (commands cannot be sent)\n"
    "  --linger MS           keep reading for MS after the input ends\n"
    "  --connect-timeout MS  how long to retry reaching the server (default 30000)\n"
    "  --exit-timeout MS     how long a started server may take to exit (default 5000)\n"
    "  --flush-timeout MS    how long the server may take to take written lines (default 10000)\n"
    "  --escape-tabs         \\t in command lines stands for a tab\n"
    "  --abandon-mutex AREA MS  only take the mutex of the client or server AREA,\n"
    "                        hold it MS and exit without releasing it\n"
    "  --replay LOG          first play a run of a HUD log (then SCRIPT or standard input)\n"
    "  --speed X             replay X times as fast (default 1)\n"
    "  --from T, --to T      replay from / up to T: +SECONDS, HH:MM:SS[.mmm] or a log stamp\n"
    "  --run N               replay the log's Nth run of the HUD (default: the last)\n"
    "  --table H=X,Y,WxH[,RRGGBB] | H=window:N\n"
    "                        where the logged table window H is replayed\n"
    "  --data DIR            the data directory for the replay (default: the log's folder,\n"
    "                        or a copy of its Data folder when the HUD would log into LOG)\n"
    "  --testtable PATH      the test table program (default: beside hudctl)\n";

// The exit codes of the process. usageError also covers a script that cannot be opened, a replay
// that cannot be prepared and an exception that reaches main.
enum Status { ok = 0, usageError = 1, unreachable = 2, directiveFailed = 3, serverStayed = 4 };

// Reads lines on its own thread so the main thread keeps pumping and reading
// the server area while a person types or a pipe stays quiet.
class LineReader {
public:
    // The thread is never joined: its read on a quiet input could block for good.
    explicit LineReader(std::FILE* file) : file_(file), thread_([this] { run(); }) { thread_.detach(); }

    // False at the end of input; waits up to ms for a line.
    bool next(std::string& line, int ms, bool& gotLine)
    {
        // There are three outcomes: true with gotLine set is a line, true without it means nothing
        // came in time, and false means the input has ended and the queue is empty.
        std::unique_lock lock(mutex_);
        signal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !lines_.empty() || ended_; });
        gotLine = !lines_.empty();
        if (gotLine) {
            line = std::move(lines_.front());
            lines_.pop_front();
            return true;
        }
        return !ended_;
    }

private:
    void run()
    {
        std::string line;
        char buffer[65536];
        while (std::fgets(buffer, sizeof buffer, file_)) {
            // fgets returns a line longer than the buffer in pieces; they are joined until one
            // ends in a newline.
            line += buffer;
            if (line.empty() || line.back() != '\n')
                continue;
            line.pop_back();
            push(std::move(line));
            line.clear();
        }
        if (!line.empty())
            push(std::move(line));
        // push has released the mutex by now. The mutex is not recursive, so taking it before that
        // call would deadlock.
        std::lock_guard lock(mutex_);
        ended_ = true;
        signal_.notify_all();
    }
    void push(std::string line)
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        signal_.notify_all();
    }

    std::FILE* file_;
    std::mutex mutex_;
    std::condition_variable signal_;
    // lines_ and ended_ are shared by the two threads and touched only with mutex_ held.
    std::deque<std::string> lines_;
    bool ended_ = false;
    // Must stay the last member: its thread starts during construction and uses the ones above.
    std::thread thread_;
};

// Takes a factor above 0 and up to 10000, fractions included, so "0.5" replays at half speed. The
// bounds also refuse "nan" and "inf", which strtod accepts. value is overwritten even when the
// text is refused.
bool readSpeed(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text && !*end && value > 0 && value <= 10000;
}

// Accepts whole numbers from 0 to 100000000 and changes value only on success. The text must be
// used up, so "5s" is refused, and so is an empty one.
bool readNumber(const char* text, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (!*text || *end || number < 0 || number > 100000000)
        return false;
    value = static_cast<int>(number);
    return true;
}

int run(int argc, char** argv)
{
    HudClient::Options clientOptions;
    ScriptOptions scriptOptions;
    ReplayOptions replayOptions;
    std::string startPath, scriptPath;
    int lingerMs = 0, connectTimeoutMs = 30000, exitTimeoutMs = 5000, holdMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--start" && hasValue) {
            startPath = argv[++i];
        } else if (argument == "--quiet-pings") {
            clientOptions.quietPings = true;
        } else if (argument == "--no-revive") {
            clientOptions.revive = false;
        } else if (argument == "--client-log" && hasValue) {
            clientOptions.clientLog = argv[++i];
        } else if (argument == "--no-area") {
            clientOptions.createArea = false;
        } else if (argument == "--escape-tabs") {
            scriptOptions.escapeTabs = true;
        } else if (argument == "--linger" && hasValue && readNumber(argv[i + 1], lingerMs)) {
            ++i;
        } else if (argument == "--connect-timeout" && hasValue && readNumber(argv[i + 1], connectTimeoutMs)) {
            ++i;
        } else if (argument == "--exit-timeout" && hasValue && readNumber(argv[i + 1], exitTimeoutMs)) {
            ++i;
        } else if (argument == "--flush-timeout" && hasValue && readNumber(argv[i + 1], scriptOptions.flushTimeoutMs)) {
            ++i;
        } else if (argument == "--abandon-mutex" && i + 2 < argc && readNumber(argv[i + 2], holdMs)) {
            return abandonAreaMutex(argv[i + 1], holdMs);
        } else if (argument == "--replay" && hasValue) {
            replayOptions.logPath = argv[++i];
        } else if (argument == "--speed" && hasValue && readSpeed(argv[i + 1], replayOptions.speed)) {
            ++i;
        } else if (argument == "--from" && hasValue) {
            replayOptions.from = argv[++i];
        } else if (argument == "--to" && hasValue) {
            replayOptions.to = argv[++i];
        } else if (argument == "--run" && hasValue && readNumber(argv[i + 1], replayOptions.run)) {
            ++i;
        } else if (argument == "--table" && hasValue) {
            replayOptions.tableMap.push_back(argv[++i]);
        } else if (argument == "--data" && hasValue) {
            replayOptions.dataDirectory = argv[++i];
        } else if (argument == "--testtable" && hasValue) {
            replayOptions.testTablePath = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            return ok;
        } else if (argument.rfind("--", 0) != 0 && scriptPath.empty()) {
            scriptPath = argument;
        } else {
            HudClient::error("bad argument: " + argument);
            std::fputs(usage, stderr);
            return usageError;
        }
    }

    std::FILE* input = stdin;
    if (!scriptPath.empty() && !(input = std::fopen(scriptPath.c_str(), "r"))) {
        HudClient::error("cannot open the script " + scriptPath);
        return usageError;
    }

    HudClient client(clientOptions);
    Replay replay(client, replayOptions);
    // The tables come first: the replayed lines name their windows.
    if (!replayOptions.logPath.empty() && !replay.prepare())
        return usageError;
    if (!client.open(startPath, connectTimeoutMs))
        return unreachable;
    if (!replayOptions.logPath.empty() && !replay.play()) {
        client.disconnect();
        client.waitForServerExit(exitTimeoutMs);
        return directiveFailed;
    }

    ScriptRunner script(client, scriptOptions);
    LineReader reader(input);
    int status = ok;
    std::string line;
    bool gotLine = false;
    while (reader.next(line, 1, gotLine)) {
        if (gotLine) {
            if (!script.run(line)) {
                status = directiveFailed;
                break;
            }
        } else {
            client.pump();
        }
    }
    if (status == ok && !script.closed()) {
        if (!script.flush())
            status = directiveFailed;
    }
    if (lingerMs > 0)
        client.idle(lingerMs);
    client.disconnect();
    if (client.hasServerProcess()) {
        if (!client.waitForServerExit(exitTimeoutMs)) {
            HudClient::error(formatText("the server did not exit within %d ms of the conversation's end; ending it",
                                        exitTimeoutMs));
            client.terminateServer();
            if (status == ok)
                status = serverStayed;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Asks Windows for a 1 ms timer, since at the default resolution of about 15 ms the
    // one-millisecond waits would last far longer. timeEndPeriod has to be given the same value.
    timeBeginPeriod(1);
    int status = usageError;
    try {
        status = run(argc, argv);
    } catch (const std::exception& error) {
        HudClient::error(error.what());
    }
    timeEndPeriod(1);
    // _Exit need not flush the standard streams, so buffered output could be lost without this.
    std::fflush(stdout);
    // The input thread may still be blocked reading; leave without waiting for it.
    std::_Exit(status);
}
