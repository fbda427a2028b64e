#include "Script.h"

#include <cstdlib>
#include <sstream>

#include "HudClient.h"
#include "core/Format.h"

namespace {

// Accepts a whole decimal number from 0 to 100000000 and leaves value alone otherwise. Text after
// the digits is refused, so "250" passes and "250ms" does not.
bool readInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || number < 0 || number > 100000000)
        return false;
    value = static_cast<int>(number);
    return true;
}

std::string trimRight(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The two characters "\n" (left by unescapeTabs) separate the lines of a flood unit.
std::string replaceLineEnds(std::string text)
{
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2))
        text.replace(at, 2, "\r\n");
    return text;
}

} // namespace

std::string unescapeTabs(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash before any other character stays, and so does one at the very end; this is
        // how "\n" survives for the flood directive.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == '\\')) {
            result += text[i + 1] == 't' ? '\t' : '\\';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

bool ScriptRunner::run(const std::string& rawLine)
{
    std::string line = rawLine;
    // Lines split at the newline keep the carriage return of a CRLF ending, which must not become
    // part of the command.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!line.empty() && line[0] == '#')
        return true;
    if (!line.empty() && line[0] == '!')
        return directive(trimRight(line.substr(1)));
    if (line.empty())
        return true;
    if (closed_) {
        HudClient::error("command after !close: " + line);
        return false;
    }
    // True means only that the client accepted the line; flush is what waits for the server to
    // take it.
    if (!client_.queueLine(options_.escapeTabs ? unescapeTabs(line) : line))
        return false;
    client_.pump();
    return true;
}

bool ScriptRunner::writeAll()
{
    const double deadline = client_.elapsedMs() + options_.flushTimeoutMs;
    while (client_.hasUnwrittenLines()) {
        if (client_.elapsedMs() >= deadline) {
            HudClient::error("the server does not take commands");
            return false;
        }
        client_.idle(1);
    }
    return true;
}

bool ScriptRunner::flush()
{
    if (!writeAll())
        return false;
    // A fresh deadline: writing and taking each get the full timeout, so with 10000 ms a flush can
    // last about 20 seconds.
    const double deadline = client_.elapsedMs() + options_.flushTimeoutMs;
    while (!client_.clientAreaEmpty()) {
        if (client_.elapsedMs() >= deadline) {
            HudClient::error("the server does not take commands");
            return false;
        }
        client_.idle(1);
    }
    return true;
}

bool ScriptRunner::directive(const std::string& text)
{
    std::istringstream words(text);
    std::string name;
    words >> name;
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);

    // Commands before a directive go out first, so "!sleep" waits after them.
    if (!writeAll())
        return false;

    int number = 0;
    if (name == "sleep" && readInt(rest, number)) {
        client_.idle(number);
        return true;
    }
    if (name == "idle" && readInt(rest, number)) {
        // Nothing at all from this side meanwhile, so that what the server and
        // the system do alone can be measured.
        Sleep(static_cast<DWORD>(number));
        return true;
    }
    if (name == "pause-reading" && readInt(rest, number)) {
        client_.pauseReading(true);
        client_.idle(number);
        client_.pauseReading(false);
        return true;
    }
    if (name == "wait-for") {
        const size_t space = rest.rfind(' ');
        if (space != std::string::npos && readInt(rest.substr(space + 1), number)) {
            const std::string wanted = unescapeTabs(rest.substr(0, space));
            const double deadline = client_.elapsedMs() + number;
            for (;;) {
                const auto& lines = client_.received();
                for (; waitCursor_ < lines.size(); ++waitCursor_) {
                    if (lines[waitCursor_].find(wanted) != std::string::npos) {
                        ++waitCursor_;
                        return true;
                    }
                }
                if (client_.elapsedMs() >= deadline) {
                    HudClient::error(formatText("no received line contains \"%s\" within %d ms", wanted.c_str(), number));
                    return false;
                }
                client_.idle(1);
            }
        }
    }
    if (name == "flush" && rest.empty())
        return flush();
    if (name == "close" && rest.empty()) {
        // The server drops a batch it has not taken yet when the conversation closes.
        const bool taken = flush();
        client_.disconnect();
        closed_ = true;
        return taken;
    }
    if (name == "kill-server" && rest.empty())
        return client_.killServer();
    if (name == "wait-exit" && readInt(rest, number)) {
        if (!client_.hasServerProcess()) {
            HudClient::error("!wait-exit needs a server started with --start");
            return false;
        }
        if (!client_.waitForServerExit(number)) {
            HudClient::error(formatText("the server did not exit within %d ms", number));
            return false;
        }
        return true;
    }
    if (name == "send-raw" && !rest.empty())
        return client_.sendRaw(rest, options_.flushTimeoutMs);
    if (name == "flood") {
        const size_t space = rest.find(' ');
        if (space != std::string::npos && readInt(rest.substr(0, space), number))
            return client_.flood(number, replaceLineEnds(unescapeTabs(rest.substr(space + 1))));
    }
    if (name == "drop" && rest.empty()) {
        client_.dropConversation();
        closed_ = true;
        return true;
    }
    if (name == "resources" && rest.empty())
        return client_.printResources();
    if (name == "echo") {
        client_.info("echo " + rest);
        return true;
    }
    if (name == "measure-pixels") {
        // COUNT GAP_MS X Y W H BATCH [BATCH...]: each batch is its lines joined by "|"
        std::istringstream arguments(rest);
        int values[6] = {};
        std::string word;
        bool ok = true;
        for (int& value : values)
            ok = ok && (arguments >> word) && readInt(word, value);
        std::vector<std::string> batches;
        while (ok && arguments >> word) {
            std::string batch;
            size_t start = 0;
            for (size_t bar; (bar = word.find('|', start)) != std::string::npos; start = bar + 1)
                batch += word.substr(start, bar - start) + "\r\n";
            batch += word.substr(start) + "\r\n";
            batches.push_back(unescapeTabs(batch));
        }
        if (ok && values[0] > 0 && values[4] > 0 && values[5] > 0 && !batches.empty()) {
            const RECT box{values[2], values[3], values[2] + values[4], values[3] + values[5]};
            return client_.measurePixels(values[0], values[1], box, batches);
        }
    }
    if (name == "measure-pickup") {
        std::istringstream arguments(rest);
        std::string count, gap;
        arguments >> count >> gap;
        std::string line;
        std::getline(arguments, line);
        if (!line.empty() && line[0] == ' ')
            line.erase(0, 1);
        int trials = 0, gapMs = 0;
        if (readInt(count, trials) && trials > 0 && readInt(gap, gapMs))
            return client_.measurePickup(trials, gapMs, line.empty() ? "GSKH:Base\t0" : unescapeTabs(line));
    }
    HudClient::error("bad directive: !" + text);
    return false;
}
