/*
 * Counts the HUDs that draw covers: an acquire loads the layered-window entry point if it is not
 * loaded yet, and the release that brings the count to zero frees it. The count and the loaded
 * flag change together under the overlay lock, and both calls give up after 500 ms. A caller that
 * got false must not release, or it would take away another HUD's count.
 */
#include "overlay/LayeredUpdateUsers.h"

#include <mutex>

#include "core/Format.h"
#include "core/Log.h"
#include "overlay/OverlayLock.h"
#include "platform/OverlayPlatform.h"

namespace {
constexpr const char* kErrorCategory = "WindowUpdaterServer (Error)";
// Guarded by the overlay lock.
int users = 0;
bool loaded = false;
} // namespace

bool acquireLayeredUpdate()
{
    TimedMutexLocker lock(overlayLock(), 500);
    if (!lock.isLocked()) {
        writeLog(kErrorCategory, "Timed out waiting for the overlay lock; cover drawing not counted");
        return false;
    }
    ++users;
    if (loaded)
        return true;
    int lastError = 0;
    // A failed load leaves the flag false, so the next acquire tries again; this caller stays
    // counted and still has to release.
    if (overlayPlatform().loadLayeredUpdate(lastError)) {
        loaded = true;
    } else {
        // Nothing can be drawn without it; say so here rather than at every repaint.
        writeLog(kErrorCategory,
                 formatText("Unable to find UpdateLayeredWindow in user32 (GetLastError: %d)", lastError));
    }
    return true;
}

void releaseLayeredUpdate()
{
    TimedMutexLocker lock(overlayLock(), 500);
    if (!lock.isLocked()) {
        writeLog(kErrorCategory, "Timed out waiting for the overlay lock; cover drawing not released");
        return;
    }
    if (users > 0)
        --users;
    if (users == 0 && loaded) {
        overlayPlatform().unloadLayeredUpdate();
        loaded = false;
    }
}

int layeredUpdateUsers()
{
    std::lock_guard lock(overlayLock());
    return users;
}

void resetLayeredUpdateUsersForTesting()
{
    std::lock_guard lock(overlayLock());
    users = 0;
    loaded = false;
}
