#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gshud_client.h"

// hudctl's client: the client library's session (the areas, the conversation,
// the server it started), with every received line printed and kept for the
// script's waits, and the measurements and hostile writes of the directives.
class HudClient {
public:
    struct Options {
        bool createArea = true;   // false: never create the client area
        bool quietPings = false;  // do not print keep-alives (they are still received)
        bool revive = true;       // start a new HUD with the session's state when the one started ends
        std::string clientLog;    // where the client library logs its restarts; empty: nowhere
    };

    explicit HudClient(const Options& options);
    ~HudClient();
    HudClient(const HudClient&) = delete;
    HudClient& operator=(const HudClient&) = delete;

    // Each returns false after printing why.
    // Starts the server first when serverPath is not empty. False after printing why.
    bool open(const std::string& serverPath, int connectTimeoutMs);
    void disconnect();
    bool isConnected() const { return gshud_connected(client_) != 0; }

    // One round: deliver window messages (DDE), read the server area unless
    // reading is paused, write queued command lines when the client area is empty.
    void pump();
    // Pumps for ms milliseconds.
    void idle(int ms);

    // Queues a line for the server; false after printing why it cannot go.
    bool queueLine(const std::string& line);
    bool hasUnwrittenLines() const { return gshud_queued_lines(client_) > 0; }
    // True when the server has taken everything written (or there is no area).
    bool clientAreaEmpty();

    void pauseReading(bool paused)
    {
        readingPaused_ = paused;
        gshud_set_reading(client_, paused ? 0 : 1);
    }

    // Received lines, oldest first.
    const std::vector<std::string>& received() const { return received_; }

    // A server started with --start whose exit has not been reported yet.
    bool hasServerProcess() const { return serverProcess() != nullptr && !serverExitReported_; }
    HANDLE serverProcess() const { return static_cast<HANDLE>(gshud_server_process(client_)); }
    // Waits for the started server to end; false on time-out. Prints the exit.
    bool waitForServerExit(int timeoutMs);
    void terminateServer();
    // Ends the server as a crash would (the script's "!kill-server").
    bool killServer();

    // Pick-up latency: writes `line` `count` times, each after `gapMs`, and
    // measures from the write until the server emptied the area. Prints a summary.
    bool measurePickup(int count, int gapMs, const std::string& line);

    // Change-to-screen latency: writes the batches in turn (each its lines
    // separated by "\n"), `count` times, each `gapMs` after the screen showed
    // the last, and measures from the write until some pixel of `box` (screen
    // coordinates) differs from before the write. Prints a summary.
    bool measurePixels(int count, int gapMs, const RECT& box, const std::vector<std::string>& batches);

    // Hostile writes, for tests of the server's robustness (see README.md).
    // Writes the file's bytes as they are, in area-sized pieces, each once the
    // area is empty; no line end is added.
    bool sendRaw(const std::string& path, int timeoutMs);
    // For ms milliseconds writes exactly full batches (no zero byte left) made of
    // `unit` repeated, with "{seq}" in it counting up, whenever the area is empty.
    bool flood(int ms, const std::string& unit);
    // Closes the conversation at once, without waiting for written lines to be taken.
    void dropConversation();
    // Prints the started server's GDI and USER object counts, handle count,
    // private bytes, working set and top-level window count.
    bool printResources();

    double elapsedMs() const;
    void info(const std::string& text) const;
    static void error(const std::string& text);

private:
    // One exchange with the server, then every line it sent printed and kept.
    void readServerArea();
    // Writes bytes exactly into the client area once it is empty; false after printing why.
    bool writeRaw(const std::string& bytes, int timeoutMs);
    // Waits (reading meanwhile) until the client area is empty; false after timeoutMs.
    bool waitForEmptyArea(int timeoutMs);
    int countServerWindows() const;

    Options options_;
    gshud_client* client_ = nullptr;
    std::vector<std::string> received_;
    bool readingPaused_ = false;
    bool conversationSeen_ = false;
    bool serverExitReported_ = false;
    bool gaveUpReported_ = false;
    LARGE_INTEGER start_{};
    LARGE_INTEGER frequency_{};
};
