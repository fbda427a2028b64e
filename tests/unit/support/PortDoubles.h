#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Format.h"
#include "items/ItemPorts.h"
#include "platform/GuiWorkQueue.h"

// The ports a test hands to what it builds, in place of the real main frame.

// Records every line sent to the client, as the frame would queue it.
class RecordingOutbox final : public ClientOutbox {
public:
    void sendMessage(int id, const std::string& target, const std::string& payload) override
    {
        if (id < 0)
            return;
        std::lock_guard lock(mutex_);
        lines_.push_back(formatText("%d\t", id) + target + "\t" + payload);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Runs what is queued at once, on the thread that queues it.
class RunAtOnceQueue final : public GuiWorkQueue {
public:
    void queueExecutor(std::unique_ptr<GuiThreadExecutor> executor) override
    {
        if (executor)
            executor->execute();
    }
};

// Counts the changes items report of themselves.
class CountingChanges final : public ItemChangeListener {
public:
    void itemChanged() override { ++count; }
    int count = 0;
};
