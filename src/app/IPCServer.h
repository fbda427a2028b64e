#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/IPCServerConnection.h"

// The server side of the client's conversation and the command thread. The
// Win32 layer's DDE callbacks call onAcceptConnection and onDisconnect on the
// GUI thread; the command thread runs one batch after another, 1 ms apart while
// commands keep coming and 50 ms apart otherwise, looking at the client's area
// in between while the client is lively (see kIdleLookMs).
class IPCServer {
public:
    // Executes one batch of command text (lines ended by "\r\n").
    using BatchHandler = std::function<void(const std::string& text, bool& executed, bool& stop)>;

    // areas: the system's named areas, through which every connection reaches the client; they outlive the server.
    IPCServer(SharedAreaProvider& areas, BatchHandler handler, std::function<int()> executedCount);
    ~IPCServer();
    IPCServer(const IPCServer&) = delete;
    IPCServer& operator=(const IPCServer&) = delete;

    // GUI thread. The first conversation creates the connection and starts the
    // command thread; a later one gets the same connection and starts nothing.
    std::shared_ptr<IPCServerConnection> onAcceptConnection();
    // GUI thread. Ends the command thread (waiting for it) and marks the server closing.
    void onDisconnect();

    // One batch: stop when closing, else take the client's text and execute it.
    void executeCommands(bool& executed, bool& stop);

    // Null once the command thread has ended.
    std::shared_ptr<IPCServerConnection> connection();
    bool isThreadRunning() const { return running_; }
    bool isClosing() const { return closing_; }
    // True once the command thread handed execution over to the GUI thread's tick.
    bool commandsOnGuiThread() const { return commandsOnGuiThread_; }
    int executedCount() const;

    // Called between the lines of a batch (by the thread running it): at most
    // every kOutgoingDuringBatchMs, writes the pending outgoing lines, so a batch
    // that runs for seconds does not hold back the keep-alives.
    void duringBatch();
    static constexpr int kOutgoingDuringBatchMs = 100;

    // The idle step between batches. For a while after the client last sent
    // commands (it sends in bursts: a hand ends, texts change, a refresh
    // follows) the thread looks at the client's area every few milliseconds
    // meanwhile, so the next burst runs at once instead of waiting out the
    // step; a look is one word read and a nap wakes nothing else. A client that
    // has been quiet longer costs one wake-up per step.
    static constexpr int kIdleBatchMs = 50;
    static constexpr int kIdleLookMs = 8;
    static constexpr int kLivelyMs = 5000;

    // Asks the command thread to end and waits for it; safe to call when none runs.
    void stopWorker();

    // Runs first on every command thread (the Win32 program installs the fault translator).
    void setThreadStartHook(void (*hook)()) { threadStart_ = hook; }

    // For tests: the connection's timings for the next connection made.
    void setConnectionTimingForTesting(const IPCServerConnection::Timing& timing) { timing_ = timing; }
    // For tests: how long the client counts as lively after its last commands.
    void setLivelyMsForTesting(int ms) { livelyMs_ = ms; }

private:
    void entry();
    // Sleeps ms, waking early when the thread is asked to stop. True when asked to stop.
    bool sleepUnlessStopped(int ms);
    // The pause between busy batches: a plain nap, as it comes every
    // millisecond while commands keep coming (the thread library's timed wait
    // is a round trip to Wine's server each time). True when asked to stop.
    bool napUnlessStopped(int ms);
    // The idle step: naps ms, or until the client's area holds text while the
    // client is lively. True when asked to stop.
    bool waitForCommands(int ms);

    SharedAreaProvider& areas_;
    BatchHandler handler_;
    std::function<int()> executedCount_;
    void (*threadStart_)() = nullptr;

    std::mutex connectionLock_;
    std::shared_ptr<IPCServerConnection> connection_;
    IPCServerConnection::Timing timing_;

    // When outgoing lines were last written, and when a batch last held
    // commands; only the thread running batches touches them.
    std::chrono::steady_clock::time_point lastSent_{};
    std::chrono::steady_clock::time_point lastCommands_{};
    int livelyMs_ = kLivelyMs;

    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> commandsOnGuiThread_{false};

    // Guards stopRequested_ so a stop request can't slip in between the
    // thread's check and its wait (a lost wake-up would cost a full idle step).
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    // Written under stopLock_; the naps between looks read it without.
    std::atomic<bool> stopRequested_{false};
};
