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
class HandRetry : public GuiThreadExecutor {
public:
    HandRetry(uint32_t hudKey, std::string handId, std::string board, std::string tag, std::string players)
        : hudKey_(hudKey), handId_(std::move(handId)), board_(std::move(board)), tag_(std::move(tag)),
          players_(std::move(players))
    {
    }
    void execute() override;

private:
    uint32_t hudKey_;
    std::string handId_, board_, tag_, players_;
};
