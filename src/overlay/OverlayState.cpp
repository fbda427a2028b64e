#include "overlay/OverlayState.h"

#include <atomic>
#include <mutex>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/OverlayPlatform.h"

namespace {
std::atomic<int> marginX{50};
std::atomic<int> marginY{50};
// Guarded by the overlay lock.
int layeredUsers = 0;
bool layeredLoaded = false;
std::atomic<bool> classesAttempted{false};
} // namespace

namespace OverlayState {

Point coverMargin() { return {marginX.load(), marginY.load()}; }

void setCoverMargin(int margin)
{
    marginX = margin;
    marginY = margin;
}

HudMutex& overlayLock()
{
    static HudMutex lock;
    return lock;
}

void acquireLayeredUpdate()
{
    TimedMutexLocker lock(overlayLock(), 500);
    if (!lock.isLocked()) {
        writeLog("WindowUpdaterServer (Error)", "Timed out waiting for the overlay lock; cover drawing not counted");
        return;
    }
    ++layeredUsers;
    if (!layeredLoaded) {
        int lastError = 0;
        if (overlayPlatform().loadLayeredUpdate(lastError)) {
            layeredLoaded = true;
        } else {
            // Nothing can be drawn without it; say so here rather than at every repaint.
            writeLog("WindowUpdaterServer (Error)",
                     formatText("Unable to find UpdateLayeredWindow in user32 (GetLastError: %d)", lastError));
        }
    }
}

void releaseLayeredUpdate()
{
    TimedMutexLocker lock(overlayLock(), 500);
    if (!lock.isLocked()) {
        writeLog("WindowUpdaterServer (Error)", "Timed out waiting for the overlay lock; cover drawing not released");
        return;
    }
    if (layeredUsers > 0)
        --layeredUsers;
    if (layeredUsers == 0 && layeredLoaded) {
        overlayPlatform().unloadLayeredUpdate();
        layeredLoaded = false;
    }
}

int layeredUpdateUsers()
{
    std::lock_guard lock(overlayLock());
    return layeredUsers;
}

void registerWindowClassesOnce()
{
    // Set before the attempt: a failed registration is not retried.
    if (classesAttempted.exchange(true))
        return;
    switch (overlayPlatform().registerWindowClasses()) {
    case WindowClassFailure::None:
        break;
    case WindowClassFailure::Cover:
        writeLog("WindowUpdaterServer (Error)", "Unable to register window cover class");
        break;
    case WindowClassFailure::Tooltip:
        writeLog("WindowUpdaterServer (Error)", "Unable to register window tooltip class");
        break;
    case WindowClassFailure::Popup:
        writeLog("WindowUpdaterServer (Error)", "Unable to register window popup class");
        break;
    case WindowClassFailure::Menu:
        writeLog("WindowUpdaterServer (Error)", "Unable to register window menu class");
        break;
    }
}

void resetForTesting()
{
    std::lock_guard lock(overlayLock());
    setCoverMargin(50);
    layeredUsers = 0;
    layeredLoaded = false;
    classesAttempted = false;
}

} // namespace OverlayState
