#pragma once

#include <string>

class ConversationListener;

// The DDEML service through which the client marks its presence. Every topic is
// accepted; executes are acknowledged and ignored, requests answer nothing,
// pokes are refused, advise loops are accepted and never fed. Opening the
// conversation and closing it are told to the listener (the program's, which
// starts and ends the command thread). Runs on the GUI thread: DDEML calls
// back on the thread that registered the service.
class DdeServer {
public:
    explicit DdeServer(ConversationListener& listener) : listener_(listener) {}
    ~DdeServer() { stop(); }
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // Registers the service name; false (logged) when DDEML refuses.
    bool start(const std::string& serviceName);
    // Why the last start failed; empty after a start that worked.
    const std::string& failure() const { return failure_; }
    void stop();

private:
    friend struct DdeCallbacks;

    ConversationListener& listener_;
    unsigned long instance_ = 0;
    void* serviceHandle_ = nullptr;
    std::string failure_;
};
