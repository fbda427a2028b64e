#pragma once

#include <cstdint>

#include "core/Geometry.h"

class OverlayPlatform;
class ProcessControl;

// Whether a table's thread still takes its messages. Nothing the HUD does
// waits for that thread, so a frozen table only costs its own cover nothing
// but a log line: one when the table is seen hung, one when it answers again.
// The question is a trip to the system, so it is asked at most every checkMs:
// the system calls a thread hung after 5 s without taking a message, so a
// hang that long is still seen.
class TableResponse {
public:
    static constexpr uint32_t checkMs = 2000;

    // now: the system's millisecond tick count (wrap-safe); hud: the HUD's
    // identifying value for the log.
    void check(OverlayPlatform& platform, WindowHandle table, uint32_t now, uint32_t hud);
    bool hung() const { return hung_; }

private:
    bool asked_ = false;
    uint32_t askedAt_ = 0;
    bool hung_ = false;
};

// Logs, once, when the table's process runs at a higher integrity level than
// this one: the system then drops the HUD's messages and pointer hooks for the
// table, while reading its place and drawing the cover still work.
// Without process control nothing is read.
void noteTableIntegrity(ProcessControl* control, uint32_t tableProcessId, WindowHandle table, uint32_t hud);
