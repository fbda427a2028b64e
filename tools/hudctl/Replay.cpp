/*
 * Plays one run of a HUD log back to a server, with the recorded tables replaced by windows on
 * this machine. prepare() must succeed first: it picks the run, the time window and the data
 * folder, and fills handles_ with a live window for each logged table. play() then sends the lines
 * at their recorded pace, passing each through rewrite(), which swaps in the values settled by
 * prepare(). closeTables() ends the test tables that openTable() started, including those left by
 * a prepare() that failed halfway.
 */
#include "Replay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "HudClient.h"
#include "core/Format.h"

namespace {

constexpr int kTableStartTimeoutMs = 60000;
constexpr int kFlushTimeoutMs = 60000;

// Empty fields are kept, so "a", two tabs and "b" give three parts. Even an empty line gives one
// part, so callers may read parts[0] without a check.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

// The reverse of fields(): splitting a line and joining it again gives the same text.
std::string joined(const std::vector<std::string>& parts)
{
    std::string line;
    for (size_t i = 0; i < parts.size(); ++i)
        line += (i ? "\t" : "") + parts[i];
    return line;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    // A bare file name lies in the current folder, hence the dot.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string fullPath(const std::string& path)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small the call returns the size it needs, which is not below sizeof
    // full; the path is then used as given, as it is after an error.
    return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

bool samePath(const std::string& a, const std::string& b)
{
    // Both sides are made absolute first, so a relative path matches its full spelling, and letter
    // case does not count. The names are compared, not the files behind them.
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, fullPath(a).c_str(), -1, fullPath(b).c_str(), -1) ==
           CSTR_EQUAL;
}

// Copies the folder's files and folders below it into target (made here).
bool copyFolder(const std::string& source, const std::string& target)
{
    if (!CreateDirectoryA(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((source + "\\*").c_str(), &found);
    // A source that cannot be listed, such as a missing folder, counts as nothing to copy and
    // leaves an empty target.
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool copied = true;
    do {
        const std::string name = found.cFileName;
        // Following these two entries would copy the folder into itself without end.
        if (name == "." || name == "..")
            continue;
        const std::string from = source + "\\" + name, to = target + "\\" + name;
        // One failed entry does not stop the rest; it only makes the result false. Files already
        // in the target are overwritten.
        copied &= (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? copyFolder(from, to)
                                                                       : CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return copied;
}

// "X,Y,WxH" with an optional ",RRGGBB".
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    std::string colour;
};

bool parsePlacement(const std::string& text, Placement& placement)
{
    char colour[16] = "";
    char extra = 0;
    // The count tells the forms apart: "10,20,640x480" reads 4 values and "10,20,640x480,00ff00"
    // reads 5. A character after the colour digits makes it 6, which is refused.
    const int read = std::sscanf(text.c_str(), "%d,%d,%dx%d,%15[0-9a-fA-F]%c", &placement.x, &placement.y,
                                 &placement.width, &placement.height, colour, &extra);
    if ((read != 4 && read != 5) || placement.width <= 0 || placement.height <= 0)
        return false;
    placement.colour = colour;
    // A colour of the wrong length gets this far, so "10,20,640x480,ff" is turned down here.
    return read == 4 || placement.colour.size() == 6;
}

} // namespace

bool Replay::prepare()
{
    std::ifstream in(options_.logPath, std::ios::binary);
    if (!in) {
        HudClient::error("cannot read the log " + options_.logPath);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<LogRun> runs = readLogRuns(text);
    int chosen = options_.run;
    // Runs are numbered from 1 and 0 asks for the latest one with commands: of three runs whose
    // third has none, run 2 is chosen.
    if (chosen == 0) {
        for (size_t i = runs.size(); i > 0 && chosen == 0; --i)
            if (!runs[i - 1].commands.empty())
                chosen = static_cast<int>(i);
    }
    // Also catches a log without usable runs, where chosen is still 0. Past this point
    // run_.commands is not empty, which the front() and back() calls here and in play() need.
    if (chosen < 1 || chosen > static_cast<int>(runs.size()) || runs[chosen - 1].commands.empty()) {
        HudClient::error(formatText("the log holds %d run(s) of the HUD; none with command lines to play as run %d",
                                    static_cast<int>(runs.size()), chosen));
        return false;
    }
    run_ = std::move(runs[chosen - 1]);
    client_.info(formatText("replay: run %d of %d, started %s: %d command lines from %s to %s", chosen,
                            static_cast<int>(runs.size()), run_.started.c_str(),
                            static_cast<int>(run_.commands.size()), run_.commands.front().stamp.c_str(),
                            run_.commands.back().stamp.c_str()));
    // When completeFrom is set and completeUntil is not, nothing is printed. completeUntil is one
    // past the last complete command, hence the -1 below.
    if (!run_.completeFrom) {
        client_.info("replay: this run's log does not hold every command line (the client did not send "
                     "GSKH:LogCommands true): past the first 49 lines it keeps only refused ones");
    } else if (run_.completeUntil) {
        client_.info(formatText("replay: the log holds every command line only from %s to %s",
                                run_.commands[*run_.completeFrom].stamp.c_str(),
                                run_.commands[*run_.completeUntil - 1].stamp.c_str()));
    }
    for (const CutLine& cut : run_.cut)
        client_.info(formatText("replay: skipped the line taken at %s: the log keeps only the first 1024 of its "
                                "%lld bytes",
                                cut.stamp.c_str(), static_cast<long long>(cut.length)));

    // An empty option leaves the time at its present value and is no error. The text is read
    // against run_, so the run has to be chosen before this is called.
    const auto readTime = [this](const char* option, const std::string& text, int64_t& time) {
        if (text.empty())
            return true;
        const std::optional<int64_t> read = replayTime(text, run_);
        if (!read)
            HudClient::error(std::string("bad time for ") + option + ": " + text);
        time = read.value_or(time);
        return read.has_value();
    };
    if (!readTime("--from", options_.from, from_) || !readTime("--to", options_.to, to_))
        return false;

    // Comes before the tables, so a failure here has not started any processes yet.
    if (!chooseDataDirectory())
        return false;
    if (options_.testTablePath.empty()) {
        char own[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, own, sizeof own);
        options_.testTablePath = folderOf(std::string(own, length)) + "\\testtable.exe";
    }
    for (const LoggedCommand& command : run_.commands) {
        // Relies on the commands being in time order, as play() does. Commands before from_ are
        // not skipped, because play() sends those too and their tables must exist.
        if (command.timeMs > to_)
            break;
        const std::vector<std::string> parts = fields(command.line);
        // Field 3 is the logged window handle and field 6 the layout's reference rectangle. A
        // handle that appears again keeps its first window.
        if (parts.size() == 8 && parts[0] == "GSKH:WindowUpdater" && parts[2] == "new" && !handles_.count(parts[3]) &&
            !openTable(parts[3], parts[6]))
            return false;
    }
    return true;
}

bool Replay::openTable(const std::string& logged, const std::string& referenceRect)
{
    std::string mapped;
    for (const std::string& entry : options_.tableMap)
        if (entry.compare(0, logged.size() + 1, logged + "=") == 0)
            mapped = entry.substr(logged.size() + 1);
    if (mapped.compare(0, 7, "window:") == 0) {
        // The number is used as given and nothing is added to tables_, so closeTables() leaves
        // this window alone.
        handles_[logged] = mapped.substr(7);
        client_.info("replay: table " + logged + " is the window " + mapped.substr(7));
        return true;
    }
    Placement placement;
    if (!mapped.empty()) {
        if (!parsePlacement(mapped, placement)) {
            HudClient::error("bad table map for " + logged + ": " + mapped + " (X,Y,WxH[,RRGGBB] or window:N)");
            return false;
        }
    } else {
        // Unmapped: a table of the layout's reference size, each one a little below the last.
        const int offset = 40 * static_cast<int>(tables_.size());
        int ignored[2] = {}, width = 0, height = 0;
        // The first two numbers are read only to reach the size; a missing or non-positive size
        // falls back to 640 x 480.
        std::sscanf(referenceRect.c_str(), "%d,%d,%d,%d", &ignored[0], &ignored[1], &width, &height);
        placement = {100 + offset, 100 + offset, width > 0 ? width : 640, height > 0 ? height : 480, ""};
    }
    // The title is also how the window is found below, so it has to name the logged table.
    const std::string title = "Replay table " + logged;
    std::string commandLine = formatText("\"%s\" --title \"%s\" --x %d --y %d --width %d --height %d",
                                         options_.testTablePath.c_str(), title.c_str(), placement.x, placement.y,
                                         placement.width, placement.height);
    if (!placement.colour.empty())
        commandLine += " --colour " + placement.colour;
    // The table's state lines would mix into hudctl's own output: they go nowhere.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE nowhere = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (nowhere != INVALID_HANDLE_VALUE) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
    }
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(options_.testTablePath.c_str(), commandLine.data(), nullptr, nullptr,
                                        nowhere != INVALID_HANDLE_VALUE, 0, nullptr, nullptr, &startup, &process);
    // Saved at once, since CloseHandle could replace the error code before it is printed.
    const DWORD startError = GetLastError();
    if (nowhere != INVALID_HANDLE_VALUE)
        CloseHandle(nowhere);
    if (!started) {
        HudClient::error(formatText("cannot start the test table %s (error %lu)", options_.testTablePath.c_str(),
                                    startError));
        return false;
    }
    CloseHandle(process.hThread);
    // Stored before the window is known, so that closeTables() can end the process even if its
    // window never shows.
    tables_.push_back({nullptr, process.hProcess});
    const double deadline = client_.elapsedMs() + kTableStartTimeoutMs;
    while (!(tables_.back().window = FindWindowA(nullptr, title.c_str()))) {
        // Gives up early when the process has already ended, instead of waiting out the full
        // minute.
        if (client_.elapsedMs() >= deadline || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            HudClient::error("the test table for " + logged + " did not show its window");
            return false;
        }
        Sleep(20);
    }
    // Handles stand in the log's lines as text, so the new one is kept as a decimal string for
    // rewrite().
    const std::string here = std::to_string(reinterpret_cast<uintptr_t>(tables_.back().window));
    handles_[logged] = here;
    client_.info(formatText("replay: table %s is test table window %s at %d,%d %dx%d", logged.c_str(), here.c_str(),
                            placement.x, placement.y, placement.width, placement.height));
    return true;
}

bool Replay::chooseDataDirectory()
{
    if (options_.dataDirectory.empty())
        options_.dataDirectory = folderOf(fullPath(options_.logPath));
    // The HUD appends its log to its data folder's GlimmerstackHud.log: replayed
    // from there, the player's own log would be written into while it is read.
    if (!samePath(options_.dataDirectory + "\\GlimmerstackHud.log", options_.logPath))
        return true;
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    // The process id keeps replays running side by side in separate folders. If there is no temp
    // path the name is relative to the current folder.
    const std::string copy = std::string(temp, length > 0 && length < sizeof temp ? length : 0) + "hudctl-replay-" +
                             std::to_string(GetCurrentProcessId());
    const bool made = CreateDirectoryA(copy.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    // Only the Data folder is copied; the log itself stays behind, so the HUD starts a log of its
    // own in the copy.
    if (!made || !copyFolder(options_.dataDirectory + "\\Data", copy + "\\Data")) {
        HudClient::error("replay: cannot copy " + options_.dataDirectory + "\\Data to " + copy +
                         "; give --data DIR, a folder other than the log's");
        return false;
    }
    client_.info("replay: the HUD's data folder is " + copy + ", a copy of the images beside the log, so that " +
                 options_.logPath + " is not written into");
    options_.dataDirectory = copy;
    return true;
}

// Replaces the values that held only on the recorded machine: the data folder, the client's
// process id and the table handles. Other lines go out unchanged.
std::string Replay::rewrite(const std::string& line) const
{
    std::vector<std::string> parts = fields(line);
    if (parts[0] == "GSKH:Directory")
        return "GSKH:Directory\t" + options_.dataDirectory;
    if (parts[0] == "GSKH:Process")
        return formatText("GSKH:Process\t%lu", GetCurrentProcessId());
    if (parts.size() >= 4 && parts[0] == "GSKH:WindowUpdater" && parts[2] == "new") {
        const auto mapped = handles_.find(parts[3]);
        // A handle that prepare() opened no table for stays as logged.
        if (mapped != handles_.end())
            parts[3] = mapped->second;
        return joined(parts);
    }
    return line;
}

bool Replay::play()
{
    // Zero or a negative speed means the recorded pace.
    const double speed = options_.speed > 0 ? options_.speed : 1.0;
    const double start = client_.elapsedMs();
    // The pace counts from the later of the first command and from_, so there is no wait for a
    // stretch with nothing to send.
    const int64_t base = std::max(run_.commands.front().timeMs, from_);
    int sent = 0, forwarded = 0;
    for (const LoggedCommand& command : run_.commands) {
        if (command.timeMs > to_)
            break;
        if (command.timeMs < from_) {
            // Before --from: at once, so the HUD is in the player's state when the pace starts.
            ++forwarded;
        } else {
            // Due times are measured from the start and not from the previous line, so small
            // delays do not add up. At speed 2 with base 10000, a command logged at 16000 is due
            // 3000 ms after the start.
            const double due = start + static_cast<double>(command.timeMs - base) / speed;
            const double wait = due - client_.elapsedMs();
            if (wait > 0)
                client_.idle(static_cast<int>(wait));
        }
        // False is an error that ends the replay; a line the library refused has been printed by
        // queueLine() and the replay goes on.
        if (!client_.queueLine(rewrite(command.line)))
            return false;
        client_.pump();
        ++sent;
    }
    const double deadline = client_.elapsedMs() + kFlushTimeoutMs;
    // Both tests are needed: lines may still be queued in the library, and the last ones written
    // may still lie in the area untaken.
    while (client_.hasUnwrittenLines() || !client_.clientAreaEmpty()) {
        if (client_.elapsedMs() >= deadline) {
            HudClient::error("the server does not take commands");
            return false;
        }
        // idle() pumps, and that is what moves queued lines into the area; a plain sleep would
        // never empty the queue.
        client_.idle(1);
    }
    client_.info(formatText("replay done: %d lines sent (%d at once before --from) in %.0f ms, %d cut line(s) "
                            "skipped, %d line(s) after --to left out",
                            sent, forwarded, client_.elapsedMs() - start, static_cast<int>(run_.cut.size()),
                            static_cast<int>(run_.commands.size()) - sent));
    return true;
}

// Asks each table to close, gives it up to five seconds and then ends it by force. A table whose
// window was never found gets no request, just the wait. Clearing the list makes a second call do
// nothing.
void Replay::closeTables()
{
    for (TestTable& table : tables_) {
        if (table.window)
            PostMessageA(table.window, WM_CLOSE, 0, 0);
        if (table.process && WaitForSingleObject(table.process, 5000) != WAIT_OBJECT_0)
            TerminateProcess(table.process, 1);
        if (table.process)
            CloseHandle(table.process);
    }
    tables_.clear();
}
