#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/GuiThreadExecutor.h"
#include "core/Geometry.h"

class IPCServer;

// The hidden main frame's logic: the GUI thread's work queue and the outgoing
// message queue, drained by the 100 ms tick. The Win32 layer owns the real
// (hidden) window and its timer and calls onTimer on each tick.
class HudWindowMain {
public:
    explicit HudWindowMain(IPCServer* server);
    ~HudWindowMain();
    HudWindowMain(const HudWindowMain&) = delete;
    HudWindowMain& operator=(const HudWindowMain&) = delete;

    // The one frame, or null before it exists and after it is gone.
    static HudWindowMain* instance();

    // Any thread. The frame takes ownership and runs the executor on a later tick.
    void queueExecutor(std::unique_ptr<GuiThreadExecutor> executor);

    template <typename Executor, typename... Args>
    static void queueNew(Args&&... args)
    {
        // Built completely before it is queued, so a tick never sees half an executor.
        auto executor = std::make_unique<Executor>(std::forward<Args>(args)...);
        if (HudWindowMain* frame = instance())
            frame->queueExecutor(std::move(executor));
    }

    // Any thread. Queues the line "id\ttarget\tpayload" for the client; a negative id queues nothing.
    void sendMessage(int id, const std::string& target, const std::string& payload);

    // The tick, on the GUI thread: runs up to five executors, hands up to ten
    // messages and one keep-alive to the connection, runs a batch when commands
    // execute on the GUI thread, and watches the command thread. Returns true
    // when the frame should close.
    bool onTimer();

    // The hidden frame window, the owner of the table's context menu; 0 natively.
    WindowHandle windowHandle() const { return windowHandle_; }
    void setWindowHandle(WindowHandle handle) { windowHandle_ = handle; }

    // For tests: what is queued, oldest first.
    std::vector<std::string> outboxForTesting();
    size_t queuedExecutorCount();

private:
    std::mutex queueMutex_;
    std::deque<std::unique_ptr<GuiThreadExecutor>> executorQueue_;
    std::deque<std::string> outbox_;
    IPCServer* server_;
    bool threadSeenRunning_ = false;
    bool tickRunning_ = false;
    WindowHandle windowHandle_ = 0;
};
