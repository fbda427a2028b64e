#pragma once

#include <cstdint>
#include <string>

// What the overlay's window procedures do beyond the platform's own handling.

// A timer message reached a cover linked to hudKey: run that HUD's update step.
// A cover whose HUD has shut down or gone (key 0 or not found) is left alone.
void onCoverTimer(uint32_t hudKey);

// The shared report of an exception that escaped a window procedure: one log
// line under the procedure's category ("WUSC (Error)" for the cover) and the
// fatal-error report. what is empty for an exception without text.
void reportWindowProcedureError(const std::string& category, const std::string& what, uintptr_t window,
                                uint32_t message, uintptr_t wParam, uintptr_t lParam);
