#include "platform/ProcessControl.h"

#include <atomic>

namespace {
std::atomic<uint32_t> partnerProcessId{0};
} // namespace

uint32_t conversationPartnerProcessId() { return partnerProcessId.load(); }

void setConversationPartnerProcessId(uint32_t processId) { partnerProcessId = processId; }
