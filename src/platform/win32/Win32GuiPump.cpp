#include "platform/win32/Win32GuiPump.h"

#include <windows.h>


namespace {

void yieldToWindows()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The main loop must still see the request to end.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void waitDispatchingSent(int ms)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_SENDMESSAGE);
    // Peeking delivers the messages other threads sent to this thread's windows.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

} // namespace

GuiPumpHooks win32GuiPumpHooks() { return {&yieldToWindows, &waitDispatchingSent}; }
