/*
 * Makes one registration attempt per process, guarded by an atomic flag, and turns the failure the
 * platform returns into a log line.
 */
#include "overlay/WindowClasses.h"

#include <atomic>

#include "core/Log.h"
#include "platform/OverlayPlatform.h"

namespace {
std::atomic<bool> attempted{false};

const char* failureMessage(WindowClassFailure failure)
{
    switch (failure) {
    case WindowClassFailure::None:
        break;
    case WindowClassFailure::Cover:
        return "Unable to register window cover class";
    case WindowClassFailure::Tooltip:
        return "Unable to register window tooltip class";
    case WindowClassFailure::Popup:
        return "Unable to register window popup class";
    case WindowClassFailure::Menu:
        return "Unable to register window menu class";
    }
    // Null tells the caller there is nothing to log; None gets here through its break.
    return nullptr;
}
} // namespace

// A caller that loses the exchange returns at once, perhaps before the winner's registration has
// finished.
void registerWindowClassesOnce(OverlayPlatform& windows)
{
    // Set before the attempt: a failed registration is not retried.
    if (attempted.exchange(true))
        return;
    if (const char* message = failureMessage(windows.registerWindowClasses()))
        writeLog("WindowUpdaterServer (Error)", message);
}

// Clears only the flag, so the next call registers again; no class is unregistered.
void resetWindowClassesForTesting() { attempted = false; }
