#include "platform/ProcessControl.h"

#include <atomic>

namespace {
std::atomic<uint32_t> partnerProcessId{0};
} // namespace

uint32_t conversationPartnerProcessId() { return partnerProcessId.load(); }

void setConversationPartnerProcessId(uint32_t processId) { partnerProcessId = processId; }

const char* integrityLevelName(uint32_t level)
{
    // The levels are ranges: a value between two named ones counts as the lower.
    static const struct {
        uint32_t from;
        const char* name;
    } kLevels[] = {{0x5000, "Protected"}, {0x4000, "System"}, {0x3000, "High"}, {0x2100, "Medium Plus"},
                   {0x2000, "Medium"},    {0x1000, "Low"},    {0x0000, "Untrusted"}};
    for (const auto& named : kLevels)
        if (level >= named.from)
            return named.name;
    return "Unknown";
}
