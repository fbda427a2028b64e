#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/SharedMemory.h"

class IPCServer;

// The one conversation with the client. The conversation itself only marks the
// client's presence; commands arrive in the client area and outgoing lines leave
// through the server area, both owned here.
class IPCServerConnection {
public:
    static constexpr const char* serverAreaName = "GlimmerstackHudServer";
    static constexpr const char* clientAreaName = "GlimmerstackHudClient";
    static constexpr int32_t areaSize = 262144;
    // The longest text one write puts into the server area when it has to cut.
    static constexpr int32_t cutLimit = 262142;

    struct Timing {
        int settleMs = 250;   // after creating the server area, before looking for the client's
        int attempts = 101;   // tries to open the client area
        int retryMs = 25;     // pause after each failed try but the last
    };

    // areas: where both areas are made and opened. server: null for a connection tested alone.
    explicit IPCServerConnection(SharedAreaProvider& areas, IPCServer* server = nullptr)
        : server_(server), clientArea_(areas), serverArea_(areas)
    {
    }
    IPCServerConnection(const IPCServerConnection&) = delete;
    IPCServerConnection& operator=(const IPCServerConnection&) = delete;

    // Any thread (the main frame's tick). Appends the line and its "\r\n".
    void queueOutgoing(const std::string& message);

    // The command thread's exchange: writes pending lines into the server area
    // once the client has emptied it, then takes the client's new command text.
    // Throws when the client area cannot be reached.
    std::string pollCommands();

    // The thread running the batches: true when the client's area holds text
    // (one word read, no lock). False before the areas are connected.
    bool commandsWaiting() { return clientArea_.isOpen() && !clientArea_.looksEmpty(); }

    // Writes the pending lines into the server area when the client has emptied
    // it. Also called in the middle of a long batch, so that keep-alives and
    // messages do not wait for the batch's end.
    void sendOutgoing();

    // Creates the server area and opens the client's, retrying while the client
    // creates it. Throws when the client area never appears.
    void connectSharedMemory();

    // Ends a connectSharedMemory retry loop early (the client has gone).
    void cancelConnect() { cancelled_ = true; }

    IPCServer* server() const { return server_; }

    // For tests.
    void setTiming(const Timing& timing) { timing_ = timing; }
    std::string pendingForTesting();

private:
    // Removes an unsendable first line from `out` and from the pending text.
    bool dropOversizedFirstLine(std::string& out);

    std::mutex connectionMutex_;
    std::string pendingOutgoing_;
    IPCServer* server_;
    SharedMemory clientArea_;
    SharedMemory serverArea_;
    Timing timing_;
    std::atomic<bool> cancelled_{false};
};
