/*
 * Answers process calls from maps and fields a test fills in, and logs them in calls, except for
 * processorCount. A process missing from the map a call consults makes it return false. Affinity
 * and integrity have separate maps, so a process can be known to one and not the other.
 */
#include "platform/native/FakeProcessControl.h"

#include "core/Format.h"

bool FakeProcessControl::allowSetForegroundWindow(uint32_t processId)
{
    calls.push_back(formatText("allowSetForegroundWindow %u", static_cast<unsigned>(processId)));
    return processAffinity.count(processId) != 0;
}

int FakeProcessControl::processorCount() { return processors; }

// Recorded after the outcome is known: process 7 with mask 3 and a function that clears the lowest
// bit gives "changeProcessAffinity 7 -> 2".
bool FakeProcessControl::changeProcessAffinity(uint32_t processId, uint64_t (*newMask)(uint64_t))
{
    auto process = processAffinity.find(processId);
    if (process == processAffinity.end()) {
        calls.push_back(formatText("changeProcessAffinity %u failed", static_cast<unsigned>(processId)));
        return false;
    }
    process->second = newMask(process->second);
    calls.push_back(formatText("changeProcessAffinity %u -> %llu", static_cast<unsigned>(processId),
                               static_cast<unsigned long long>(process->second)));
    return true;
}

bool FakeProcessControl::setProcessAffinity(uint32_t processId, uint64_t mask)
{
    // Recorded before the lookup, so a refused call leaves the same line as one that worked.
    calls.push_back(formatText("setProcessAffinity %u %llu", static_cast<unsigned>(processId),
                               static_cast<unsigned long long>(mask)));
    auto process = processAffinity.find(processId);
    if (process == processAffinity.end())
        return false;
    process->second = mask;
    return true;
}

bool FakeProcessControl::setOwnAffinity(uint64_t mask)
{
    calls.push_back(formatText("setOwnAffinity %llu", static_cast<unsigned long long>(mask)));
    ownAffinity = mask;
    return true;
}

bool FakeProcessControl::ownIntegrityLevel(uint32_t& level)
{
    calls.push_back("ownIntegrityLevel");
    level = ownIntegrity;
    return true;
}

bool FakeProcessControl::processIntegrityLevel(uint32_t processId, uint32_t& level)
{
    calls.push_back(formatText("processIntegrityLevel %u", static_cast<unsigned>(processId)));
    auto process = integrityLevels.find(processId);
    // On failure level keeps the caller's value.
    if (process == integrityLevels.end())
        return false;
    level = process->second;
    return true;
}
