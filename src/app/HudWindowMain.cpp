#include "app/HudWindowMain.h"

#include <atomic>

#include "core/Format.h"

namespace {
std::atomic<HudWindowMain*> theFrame{nullptr};
}

HudWindowMain::HudWindowMain(IPCServer* server) : server_(server) { theFrame = this; }

HudWindowMain::~HudWindowMain()
{
    // Cleared before the queues go, so no thread queues into a dying frame.
    HudWindowMain* self = this;
    theFrame.compare_exchange_strong(self, nullptr);
}

HudWindowMain* HudWindowMain::instance() { return theFrame.load(); }

void HudWindowMain::queueExecutor(std::unique_ptr<GuiThreadExecutor> executor)
{
    if (!executor)
        return;
    std::lock_guard lock(queueMutex_);
    executorQueue_.push_back(std::move(executor));
}

void HudWindowMain::sendMessage(int id, const std::string& target, const std::string& payload)
{
    if (id < 0)
        return;
    std::string line = formatText("%d\t", id) + target + "\t" + payload;
    std::lock_guard lock(queueMutex_);
    outbox_.push_back(std::move(line));
}

std::vector<std::string> HudWindowMain::outboxForTesting()
{
    std::lock_guard lock(queueMutex_);
    return {outbox_.begin(), outbox_.end()};
}

size_t HudWindowMain::queuedExecutorCount()
{
    std::lock_guard lock(queueMutex_);
    return executorQueue_.size();
}

bool HudWindowMain::onTimer()
{
    // The tick is built with the connection (IPCServer); until then it only runs executors.
    std::deque<std::unique_ptr<GuiThreadExecutor>> executors;
    {
        std::lock_guard lock(queueMutex_);
        for (int i = 0; i < 5 && !executorQueue_.empty(); ++i) {
            executors.push_back(std::move(executorQueue_.front()));
            executorQueue_.pop_front();
        }
    }
    for (auto& executor : executors)
        executor->execute();
    return false;
}
