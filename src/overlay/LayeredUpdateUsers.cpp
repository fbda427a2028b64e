#include "overlay/LayeredUpdateUsers.h"

#include <mutex>

#include "core/Format.h"
#include "core/Log.h"
#include "overlay/OverlayLock.h"
#include "platform/OverlayPlatform.h"

namespace {
constexpr const char* kErrorCategory = "WindowUpdaterServer (Error)";
// Guarded by the overlay lock. loadedBy: the system that loaded the entry
// point, which frees it again (null while none is loaded).
int users = 0;
OverlayPlatform* loadedBy = nullptr;
} // namespace

bool acquireLayeredUpdate(OverlayPlatform& windows)
{
    TimedMutexLocker lock(overlayLock(), 500);
    if (!lock.isLocked()) {
        writeLog(kErrorCategory, "Timed out waiting for the overlay lock; cover drawing not counted");
        return false;
    }
    ++users;
    if (loadedBy)
        return true;
    int lastError = 0;
    if (windows.loadLayeredUpdate(lastError)) {
        loadedBy = &windows;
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
    if (users == 0 && loadedBy) {
        loadedBy->unloadLayeredUpdate();
        loadedBy = nullptr;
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
    loadedBy = nullptr;
}
