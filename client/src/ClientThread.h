#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ClientSession.h"
#include "gshud_client.h"

// The threaded mode: a thread of the library's own owns the ClientSession (DDE
// delivers the conversation's messages to the thread that opened it) and runs it
// without a break, while any thread queues lines, waits for lines or asks for a
// flush. Lines pass through one queue under one lock, so they reach the HUD in the
// order the sending calls returned. Every other call runs on the conversation's
// thread through onSessionThread(), one at a time.
class ClientThread {
public:
    explicit ClientThread(const gshud_options& options);
    ~ClientThread();
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

    // Starts the thread, which opens the session; answers once it did (or failed).
    gshud_status open(std::string& error);
    gshud_status send(const char* line, std::string& error);
    gshud_status flush(int timeoutMs, std::string& error);
    gshud_status receive(char* buffer, size_t size, size_t* length, int timeoutMs, std::string& error);
    // Flushes, closes the session and ends the thread.
    gshud_status close(int flushTimeoutMs, int exitTimeoutMs, std::string& error);

    bool connected() const { return connected_.load(); }
    // With keep_state: the session's answers, as of its thread's last turn.
    gshud_status poll(std::string& error) const;
    unsigned restartCount() const { return restarts_.load(); }
    // The HUD this client started (set before open() returns; a HUD started in
    // place of one that ended replaces it).
    HANDLE serverProcess() const { return process_.load(); }
    unsigned long serverProcessId() const { return processId_.load(); }
    size_t queuedLines() const;
    // True on the library's own thread (the callback runs there).
    bool onOwnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs step on the session's thread and waits for it; a step that failed
    // leaves the session's error text in error.
    gshud_status onSessionThread(const std::function<gshud_status(ClientSession&)>& step, std::string& error);

private:
    void run();
    // One turn of the loop: the tasks, the new lines, a poll, the received lines.
    void turn(ClientSession& session);
    void deliver(std::deque<std::string>& lines);
    // What the callers see of the session, after each turn.
    void publish(ClientSession& session);
    void wake() { SetEvent(wake_); }
    // Under mutex_: the conversation is over for good (closed, and no HUD
    // will be started in place of the one that ended).
    bool ended() const { return !connected_ && !revivable_; }
    // Waits on changed_ (lock held) until done() holds or the deadline passed,
    // answering the messages other threads send to this one; false at the deadline.
    template <class Done>
    bool waitAnswering(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline, Done done);
    // Under mutex_: why no line can be sent now, or GSHUD_OK.
    gshud_status sendRefusal(std::string& error) const;

    gshud_options options_;
    std::string serverPath_;
    HANDLE wake_ = nullptr;
    // Set once the session opened (or failed to), and once the thread is done.
    HANDLE openedEvent_ = nullptr;
    HANDLE finishedEvent_ = nullptr;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<std::string> inbound_;
    size_t inboundBytes_ = 0;
    size_t sessionBytes_ = 0;   // what the session still holds unwritten
    size_t sessionLines_ = 0;
    bool drained_ = true;       // the session has written everything and the HUD took it
    std::deque<std::string> received_;
    std::deque<std::function<void(ClientSession&)>> tasks_;
    gshud_status openStatus_ = GSHUD_OK;
    std::string openError_;
    bool closing_ = false;
    int flushTimeoutMs_ = 0;
    int exitTimeoutMs_ = 0;
    bool finished_ = false;
    gshud_status closeStatus_ = GSHUD_OK;
    std::string closeError_;
    // keep_state: a HUD that ends is started again (lines wait meanwhile), or
    // the library gave up, and why.
    bool revivable_ = false;
    std::string gaveUpText_;

    std::atomic<HANDLE> process_{nullptr};
    std::atomic<unsigned long> processId_{0};
    std::atomic<unsigned> restarts_{0};
    std::atomic<bool> connected_{false};
    bool endReported_ = false; // the callback heard of the conversation's end (own thread only)
};
