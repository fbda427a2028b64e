/*
 * Turns a cover's timer message into its HUD's update step, and an exception that escaped a window
 * procedure into a log line followed by a message box.
 */
#include "overlay/CoverWindowEvents.h"

#include "core/Format.h"
#include "core/Log.h"
#include "overlay/HudRegistry.h"
#include "overlay/TableHud.h"

void onCoverTimer(uint32_t hudKey)
{
    if (hudKey == 0)
        return;
    if (auto hud = HudRegistry::find(hudKey))
        hud->update();
}

void reportWindowProcedureError(const std::string& category, const std::string& what, uintptr_t window,
                                uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    const std::string text = what.empty() ? "Unknown" : what;
    // The casts keep the low 32 bits, the width %08x reads, so a 64-bit handle or parameter
    // appears without its upper half.
    writeLog(category, formatText("Exception: %s (0x%08x, 0x%08x, 0x%08x, 0x%08x)", text.c_str(),
                                  static_cast<unsigned>(window), message, static_cast<unsigned>(wParam),
                                  static_cast<unsigned>(lParam)));
    logMessageBox("An error occurred in the internal Hud object thread.\nException: " + text +
                      "\n\nPlease restart Glimmerstack.",
                  "Fatal Hud Error", 0x204, nullptr, 0);
}
