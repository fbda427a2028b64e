#pragma once

#include "core/ThreadIdentity.h"
#include "overlay/WindowClasses.h"
#include "platform/OverlayPlatform.h"
#include "platform/win32/Win32Platform.h"

// The Win32 platform as the program sets it up on its main thread: window
// classes registered and the layered update loaded. Null, with the error, when
// the layered update cannot be loaded.
inline OverlayPlatform* installLayeredTestPlatform(int& lastError)
{
    ThreadIdentity::setMainThread();
    installWin32Platform();
    OverlayPlatform* platform = &overlayPlatform();
    registerWindowClassesOnce(*platform);
    return platform->loadLayeredUpdate(lastError) ? platform : nullptr;
}
