#pragma once

#include <windows.h>

#include <ddeml.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "HudRevival.h"
#include "SharedArea.h"
#include "gshud_client.h"

// The client's half of the wire: the client area it makes and fills, the HUD's
// area it reads and empties, the DDE conversation that marks its presence, and
// the HUD process when it started one. Single-threaded: every call comes from
// the thread that opened it (in the threaded mode that is ClientThread's own).
//
// Two places carry the wire: connect() is where the conversation is established,
// writeQueuedLines() is where command lines leave for the HUD.
class ClientSession {
public:
    static constexpr const char* serviceName = "GlimmerstackHud:IPC";
    static constexpr const char* clientAreaName = "GlimmerstackHudClient";
    static constexpr const char* serverAreaName = "GlimmerstackHudServer";
    static constexpr size_t areaSize = 262144;

    explicit ClientSession(const gshud_options& options);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    gshud_status open();
    gshud_status send(const char* line);
    // Why a line cannot be sent whatever the state (a CR or LF, too long), or GSHUD_OK.
    static gshud_status refusal(const char* line, size_t length, std::string& text);
    // Queues a line that passed the checks, past the queue limit (the caller keeps it).
    void enqueue(std::string line);
    void poll();
    gshud_status flush(int timeoutMs);
    gshud_status receive(char* buffer, size_t size, size_t* length, int timeoutMs);
    gshud_status close(int flushTimeoutMs, int exitTimeoutMs);

    bool connected() const { return conversation_ != nullptr; }
    bool areaEmpty() { return !clientArea_.isOpen() || clientArea_.isEmpty(); }
    size_t queuedLines() const { return outgoing_.size(); }
    size_t queuedBytes() const { return queuedBytes_; }
    // Every line queued was written and the HUD has taken it.
    bool drained() { return outgoing_.empty() && areaEmpty(); }
    // Moves the received lines, oldest first, to the end of into.
    void takeReceived(std::deque<std::string>& into);
    void setReading(bool reading) { reading_ = reading; }
    gshud_status writeRaw(const void* bytes, size_t size, int timeoutMs);
    void disconnect();
    gshud_status waitServer(int timeoutMs, unsigned long* exitCode);
    HANDLE serverProcess() const { return process_; }
    unsigned long serverProcessId() const { return processId_; }

    unsigned restartCount() const { return revival_ ? revival_->restarts() : 0; }
    bool gaveUp() const { return revival_ && revival_->gaveUp(); }
    const std::string& gaveUpText() const { return revival_->gaveUpText(); }
    // A HUD this client started that ends is started again: while its
    // conversation is closed, lines wait for the new one.
    bool revivable() const { return revival_ && !leaving_ && !revival_->gaveUp(); }

    const std::string& errorText() const { return error_; }
    gshud_status fail(gshud_status status, const std::string& text);

    // Called by the DDE callback when the HUD ends the conversation.
    void conversationEnded(HCONV conversation);

private:
    gshud_status prepareAreas();
    gshud_status startServer();
    gshud_status connect();
    void pumpMessages();
    // A HUD that died ends no conversation: its windows are simply gone. Seen
    // here, the conversation is closed from this side.
    void noticeDeadHud();
    void readServerArea();
    void writeQueuedLines();
    // Polls until done() holds or timeoutMs passed; true when done() held.
    template <class Done> bool pollUntil(Done done, int timeoutMs);

    // With keep_state: when the HUD this client started has ended, starts a
    // new one, rebuilds the session's state in it and lets the queued lines
    // follow (ClientRevival.cpp).
    void reviveIfEnded();
    // The image learns a batch once the HUD has taken it: a batch the HUD
    // never took is sent again to its successor instead.
    void noteTakenBatch();
    bool writeRebuild();

    gshud_options options_;
    std::string serverPath_;
    SharedArea clientArea_;
    SharedArea serverArea_;
    std::deque<std::string> outgoing_;
    size_t queuedBytes_ = 0;
    std::deque<std::string> received_;
    bool reading_ = true;
    DWORD ddeInstance_ = 0;
    HSZ service_ = nullptr;
    HSZ topic_ = nullptr;
    HCONV conversation_ = nullptr;
    ULONGLONG nextLifeCheck_ = 0;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    std::string error_;
    // keep_state: the image and the record of ends; null without keep_state.
    std::unique_ptr<HudRevival> revival_;
    std::vector<std::string> lastBatch_; // the lines of the last write, while revival_ is set
    bool leaving_ = false;  // the client closed the conversation itself: an end of the HUD is no death
    bool reviving_ = false; // a revival is under way (its own polls write nothing queued)
    bool awaitingExit_ = false; // the caller waits for the HUD to exit
};
