#pragma once

#include <windows.h>

#include <ddeml.h>

#include <deque>
#include <string>
#include <vector>

#include "app/SharedMemory.h"

// The client's side of the wire: the client area it creates and fills, the
// server area it reads and empties, the DDE conversation that marks its
// presence, and optionally the server process it started.
class HudClient {
public:
    struct Options {
        bool createArea = true;   // false: never create the client area
        bool quietPings = false;  // do not print keep-alives (they are still received)
    };

    explicit HudClient(const Options& options);
    ~HudClient();
    HudClient(const HudClient&) = delete;
    HudClient& operator=(const HudClient&) = delete;

    // Each returns false after printing why.
    bool prepareAreas();
    bool startServer(const std::string& path);
    bool connect(int timeoutMs);
    void disconnect();
    bool isConnected() const { return conversation_ != nullptr; }

    // One round: deliver window messages (DDE), read the server area unless
    // reading is paused, write queued command lines when the client area is empty.
    void pump();
    // Pumps for ms milliseconds.
    void idle(int ms);

    void queueLine(const std::string& line) { outgoing_.push_back(line); }
    bool hasUnwrittenLines() const { return !outgoing_.empty(); }
    // True when the server has taken everything written (or there is no area).
    bool clientAreaEmpty();

    void pauseReading(bool paused) { readingPaused_ = paused; }

    // Received lines, oldest first.
    const std::vector<std::string>& received() const { return received_; }

    bool hasServerProcess() const { return serverProcess_ != nullptr; }
    // Waits for the started server to end; false on time-out. Prints the exit.
    bool waitForServerExit(int timeoutMs);
    void terminateServer();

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
    void readServerArea();
    // Waits (reading meanwhile) until the client area is empty; false after timeoutMs.
    bool waitForEmptyArea(int timeoutMs);
    int countServerWindows() const;
    void writeQueuedLines();

    Options options_;
    SharedMemory clientArea_;
    SharedMemory serverArea_;
    std::deque<std::string> outgoing_;
    std::vector<std::string> received_;
    bool readingPaused_ = false;
    DWORD ddeInstance_ = 0;
    HSZ service_ = nullptr;
    HSZ topic_ = nullptr;
    HCONV conversation_ = nullptr;
    HANDLE serverProcess_ = nullptr;
    LARGE_INTEGER start_{};
    LARGE_INTEGER frequency_{};
};
