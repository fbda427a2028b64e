/*
 * Fills one bundle with the Win32 implementations and hands it to installPlatform as the last
 * step, so a half-filled bundle is never installed. The text backend and the image decoder are
 * heap objects behind static pointers, so a repeated call would reuse them; the other services
 * come from accessor functions or are plain function pointers.
 */
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include "core/FaultTranslator.h"
#include "platform/Platform.h"
#include "platform/win32/WicImageDecoder.h"
#include "platform/win32/Win32CoverSchedule.h"
#include "platform/win32/Win32GuiPump.h"
#include "platform/win32/Win32OverlayPlatform.h"
#include "platform/win32/Win32PointerPlatform.h"
#include "platform/win32/Win32PopupMenu.h"
#include "platform/win32/Win32ProcessControl.h"
#include "platform/win32/Win32SharedArea.h"
#include "platform/win32/Win32TextBackend.h"

namespace {

// Wraps Sleep, whose own parameter is unsigned: -1 would become INFINITE, so ms must not be
// negative.
void plainSleep(int ms) { Sleep(static_cast<DWORD>(ms)); }

} // namespace

void installWin32Platform()
{
    // Never destroyed: other threads may still measure while the process exits.
    static Win32TextBackend* const textBackendInstance = new Win32TextBackend;
    static WicImageDecoder* const decoderInstance = new WicImageDecoder;
    Platform platform;
    platform.overlay = &win32OverlayPlatform();
    platform.schedule = &win32CoverSchedulePlatform();
    platform.pointer = &win32PointerPlatform();
    platform.popupMenu = &win32PopupMenu();
    platform.text = textBackendInstance;
    platform.images = decoderInstance;
    platform.processes = &win32ProcessControl();
    platform.sharedAreas = &win32SharedAreaProvider();
    platform.guiPump = win32GuiPumpHooks();
    platform.nap = &plainSleep;
    platform.translateFaultsOnThisThread = &installExceptionTranslator;
    installPlatform(platform);
}
