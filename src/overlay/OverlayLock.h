#pragma once

#include "core/TimedMutexLocker.h"

// The process-wide overlay lock. It guards what all HUDs share (the
// layered-window entry point and its users, the current tooltip, popup and
// menu windows). Its place among the process's locks: LOCKS.md.
HudMutex& overlayLock();
