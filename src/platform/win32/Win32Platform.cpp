#include "platform/win32/Win32Platform.h"

#include "platform/win32/WicImageDecoder.h"
#include "platform/win32/Win32TextBackend.h"

void installWin32PlatformServices()
{
    // Never destroyed: other threads may still measure while the process exits.
    static Win32TextBackend* const textBackendInstance = new Win32TextBackend;
    static WicImageDecoder* const decoderInstance = new WicImageDecoder;
    installTextBackend(textBackendInstance);
    installImageDecoder(decoderInstance);
}
