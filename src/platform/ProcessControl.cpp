#include "platform/ProcessControl.h"

#include <atomic>

namespace {
std::atomic<ProcessControl*> installedControl{nullptr};
std::atomic<uint32_t> partnerProcessId{0};
} // namespace

ProcessControl* processControl() { return installedControl.load(); }

void installProcessControl(ProcessControl* control) { installedControl = control; }

uint32_t conversationPartnerProcessId() { return partnerProcessId.load(); }

void setConversationPartnerProcessId(uint32_t processId) { partnerProcessId = processId; }
