#pragma once

#include <cstdint>

// The system's own figures for this process; -1 where the system does not
// answer (under Wine the GUI object counts are not kept).
struct ProcessFigures {
    int64_t gdiObjects = -1;
    int64_t userObjects = -1;
    int64_t handles = -1;
    int64_t privateBytes = -1;
    int64_t workingSet = -1;
};

// What the process does to processes: its own and the client's. The Win32
// layer implements it with kernel32/user32 calls; native builds install a fake.
//
// Every operation reports failure by returning false and never throws; the
// Win32 implementation logs a failed call with its error code.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // AllowSetForegroundWindow, looked up in user32 at run time. False when the
    // function is missing or the call fails.
    virtual bool allowSetForegroundWindow(uint32_t processId) = 0;

    virtual int processorCount() = 0;

    // Reads the affinity mask of another process and, when newMask(mask) differs
    // from it, sets that one instead. The process is opened with only the rights
    // to read and set its affinity, and the handle is always closed.
    virtual bool changeProcessAffinity(uint32_t processId, uint64_t (*newMask)(uint64_t mask)) = 0;

    // Sets the affinity mask of another process, opened with only the right to set it.
    virtual bool setProcessAffinity(uint32_t processId, uint64_t mask) = 0;

    virtual bool setOwnAffinity(uint64_t mask) = 0;

    // The mandatory integrity level (the last part of the token's label, e.g.
    // 0x2000 medium, 0x3000 high) of this process and of another one, opened
    // with only the right to query it. False when the system has none or
    // will not tell.
    virtual bool ownIntegrityLevel(uint32_t& level) = 0;
    virtual bool processIntegrityLevel(uint32_t processId, uint32_t& level) = 0;

    // GetGuiResources, GetProcessHandleCount and the memory counters of this process.
    virtual ProcessFigures ownFigures() = 0;
};

// The system's name of an integrity level ("Medium", "High", ...), or "Unknown".
const char* integrityLevelName(uint32_t level);

// The installed platform bundle's implementation; null when it has none (the
// Win32 start-up installs the real one, tests may put in a fake).
ProcessControl* processControl();

// The process id of the client at the other end of the DDE conversation; 0 when
// no conversation is open or its partner is unknown.
//
// The DDE layer records the partner here when the conversation opens and clears
// it (0) when it closes; "GSKH:Process" acts only on that process, so without a
// recorded partner the command is refused.
uint32_t conversationPartnerProcessId();
void setConversationPartnerProcessId(uint32_t processId);
