#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ProcessControl.h"

// A machine with a few processes for tests: each known process has an affinity
// mask, unknown ones cannot be opened. Every call is recorded in order.
class FakeProcessControl final : public ProcessControl {
public:
    bool allowSetForegroundWindow(uint32_t processId) override;
    int processorCount() override;
    bool changeProcessAffinity(uint32_t processId, uint64_t (*newMask)(uint64_t mask)) override;
    bool setProcessAffinity(uint32_t processId, uint64_t mask) override;
    bool setOwnAffinity(uint64_t mask) override;
    bool ownIntegrityLevel(uint32_t& level) override;
    bool processIntegrityLevel(uint32_t processId, uint32_t& level) override;

    int processors = 2;
    std::map<uint32_t, uint64_t> processAffinity;
    uint64_t ownAffinity = 3;
    // Processes whose integrity level can be read; others fail, as an inaccessible one does.
    std::map<uint32_t, uint32_t> integrityLevels;
    uint32_t ownIntegrity = 0x2000;
    std::vector<std::string> calls;
};
