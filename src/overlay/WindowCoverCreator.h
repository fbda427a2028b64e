#pragma once

#include <cstdint>
#include <string>

#include "platform/GuiWorkQueue.h"

// Creates a table's cover window on the GUI thread. It holds the HUD's
// registry key: a HUD deleted before the tick is simply not found.
class WindowCoverCreator : public GuiThreadExecutor {
public:
    explicit WindowCoverCreator(uint32_t hudKey) : hudKey_(hudKey) {}
    void execute() override;

private:
    uint32_t hudKey_;
};

// Retries "hand" on the GUI thread until the HUD's menu icon exists.
class Executor : public GuiThreadExecutor {
public:
    Executor(uint32_t hudKey, std::string a, std::string b, std::string c, std::string d)
        : hudKey_(hudKey), a_(std::move(a)), b_(std::move(b)), c_(std::move(c)), d_(std::move(d))
    {
    }
    void execute() override;

private:
    uint32_t hudKey_;
    std::string a_, b_, c_, d_;
};
