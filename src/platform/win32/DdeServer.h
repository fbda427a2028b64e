#pragma once

#include <cstdint>
#include <string>

class IPCServer;

// The DDEML service through which the client marks its presence. Every topic is
// accepted; executes are acknowledged and ignored, requests answer nothing,
// pokes are refused, advise loops are accepted and never fed. Opening the
// conversation starts the command thread, closing it ends it. Runs on the GUI
// thread: DDEML calls back on the thread that registered the service.
class DdeServer {
public:
    explicit DdeServer(IPCServer& server) : server_(server) {}
    ~DdeServer() { stop(); }
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // Registers the service name; false (logged) when DDEML refuses.
    bool start(const std::string& serviceName);
    // Why the last start failed; empty after a start that worked.
    const std::string& failure() const { return failure_; }
    void stop();

    // Called with the client's process id when a conversation opens, with 0 when it closes.
    void setPartnerListener(void (*listener)(uint32_t processId)) { partnerListener_ = listener; }

private:
    friend struct DdeCallbacks;

    IPCServer& server_;
    unsigned long instance_ = 0;
    void* serviceHandle_ = nullptr;
    void (*partnerListener_)(uint32_t) = nullptr;
    std::string failure_;
};
