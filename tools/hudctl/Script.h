#pragma once

#include <string>

class HudClient;

// Runs one script line: a directive (starting with "!"), a comment (starting
// with "#"), or a command line queued for the server. Returns false when a
// directive failed; the reason has been printed.
struct ScriptOptions {
    bool escapeTabs = false; // turn the two characters "\t" in command lines into a tab
    int flushTimeoutMs = 10000;
};

class ScriptRunner {
public:
    ScriptRunner(HudClient& client, const ScriptOptions& options) : client_(client), options_(options) {}

    bool run(const std::string& line);
    // Waits until every queued line was written and taken by the server.
    bool flush();
    bool closed() const { return closed_; }

private:
    bool directive(const std::string& line);
    bool writeAll();

    HudClient& client_;
    ScriptOptions options_;
    size_t waitCursor_ = 0; // received lines before this were matched by an earlier wait-for
    bool closed_ = false;
};

// "\t" -> tab, "\\" -> backslash.
std::string unescapeTabs(const std::string& text);
