#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/Geometry.h"

// Who a table's HUD is: fixed when it is made, read by every part of it on any thread.
struct HudIdentity {
    int id = 0;
    // Its registry key, also its cover window's link.
    uint32_t key = 0;
    WindowHandle tableWindow = 0;
    std::string clientName;
    // x is the width the menu icon centres on; width and height are the reference size.
    Rect creationRectangle;
    int menuValue = 0;
    // The number the log names the HUD by ("0x%08x").
    uint32_t logId = 0;
};

// The HUD's few requests that any part may make and the step carries out.
// Atomic, so a request is never lost to a busy lock.
struct HudFlags {
    // Repaint at the next step.
    std::atomic<bool> needsRedraw{false};
    // A client line changed the table since the last repaint: the client's next refresh draws.
    std::atomic<bool> clientChanged{false};
    // Shut the cover down at the next step.
    std::atomic<bool> stopRequested{false};
    // The owner deleted the HUD.
    std::atomic<bool> gone{false};
};
