#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Guarded.h"
#include "items/ClientOutbox.h"
#include "platform/GuiWorkQueue.h"

class CoverSchedule;
class IPCServer;

// The hidden main frame's logic: the GUI thread's work queue and the outbox to
// the client, drained by the 100 ms tick. The program owns the real (hidden)
// window and its timer, calls onTimer on each tick and hands the frame, as
// both ports, to what queues work or lines; all of that goes before the frame.
class HudWindowMain final : public GuiWorkQueue, public ClientOutbox {
public:
    // server: null before there is a connection (tests). covers: the schedule
    // whose table in front the tick looks at; it outlives the frame (null: a
    // frame without covers).
    HudWindowMain(IPCServer* server, CoverSchedule* covers);
    ~HudWindowMain() override;
    HudWindowMain(const HudWindowMain&) = delete;
    HudWindowMain& operator=(const HudWindowMain&) = delete;

    // Any thread. The frame takes ownership and runs the executor on a later tick.
    void queueExecutor(std::unique_ptr<GuiThreadExecutor> executor) override;

    // Any thread. Queues the line "id\ttarget\tpayload" for the client; a negative id queues nothing.
    void sendMessage(int id, const std::string& target, const std::string& payload) override;

    // The tick, on the GUI thread: runs up to five executors, hands up to ten
    // messages and one keep-alive to the connection, runs a batch when commands
    // execute on the GUI thread, and watches the command thread. Returns true
    // when the frame should close.
    bool onTimer();

    // Runs at the end of every tick (the program's account of its resources).
    void setEveryTick(std::function<void()> hook) { everyTick_ = std::move(hook); }

    // For tests: what is queued, oldest first.
    std::vector<std::string> outboxForTesting();
    size_t queuedExecutorCount();

private:
    // The tick's parts: up to five executors and ten lines out of the queues,
    // then each run or handed to the connection on its own.
    void takeQueued(std::deque<std::unique_ptr<GuiThreadExecutor>>& executors, std::deque<std::string>& messages);
    // The foreground window: the table the player works with is followed from
    // this tick on (where the system reports no table moves), and the menu
    // window, which takes no focus, closes when the player turns elsewhere.
    void lookAtForegroundWindow();
    void runExecutors(std::deque<std::unique_ptr<GuiThreadExecutor>>& executors);
    void handOver(const std::deque<std::string>& messages);
    // The keep-alive, a batch when commands run on the GUI thread, and the
    // watch on the command thread; true when the frame should close.
    bool serveConnection();

    struct Queues {
        std::deque<std::unique_ptr<GuiThreadExecutor>> executors;
        std::deque<std::string> lines;
    };
    Guarded<Queues> queues_;
    IPCServer* server_;
    CoverSchedule* covers_;
    bool threadSeenRunning_ = false;
    bool tickRunning_ = false;
    std::function<void()> everyTick_;
};
