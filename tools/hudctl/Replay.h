#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ReplayLog.h"

class HudClient;

struct ReplayOptions {
    std::string logPath;
    double speed = 1.0;
    std::string from, to;               // see replayTime
    int run = 0;                        // 1-based; 0: the log's last run with commands
    std::vector<std::string> tableMap;  // "HANDLE=X,Y,WxH[,RRGGBB]" or "HANDLE=window:N"
    std::string dataDirectory;          // for "GSKH:Directory"; empty: the log's own folder (a copy
                                        // of its Data folder when the HUD would log into the log played)
    std::string testTablePath;          // empty: testtable.exe beside hudctl.exe
};

// Plays one run of a HUD log against the HUD this hudctl talks to: every logged
// command line at its logged pace, with the player's table windows replaced by
// test tables opened here, the data directory by one here, and the client's
// process id by this one's.
class Replay {
public:
    Replay(HudClient& client, const ReplayOptions& options) : client_(client), options_(options) {}
    ~Replay() { closeTables(); }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Reads the log, picks the run and opens the test tables. False after printing why.
    bool prepare();
    // Sends the lines; false after printing why.
    bool play();
    void closeTables();

private:
    struct TestTable {
        HWND window = nullptr;
        HANDLE process = nullptr;
    };

    // Where the replay's HUD reads images and writes its log: never into the log played.
    bool chooseDataDirectory();
    bool openTable(const std::string& logged, const std::string& referenceRect);
    std::string rewrite(const std::string& line) const;

    HudClient& client_;
    ReplayOptions options_;
    LogRun run_;
    int64_t from_ = INT64_MIN, to_ = INT64_MAX;
    std::map<std::string, std::string> handles_; // logged handle -> handle here (decimal)
    std::vector<TestTable> tables_;
};
