#include "platform/win32/PointerEventHook.h"

#include <windows.h>

#include <atomic>

namespace {

// The event of the one hooked thread: the hook procedure has no context of its own.
std::atomic<HANDLE> hookedEvent{nullptr};

// Kept to a flag: the system drops a low-level hook that answers slowly, and
// the waiting thread reads the pointer itself.
LRESULT CALLBACK pointerHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        if (const HANDLE event = hookedEvent.load())
            SetEvent(event);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class HookedPointerEvents final : public PointerEvents {
public:
    HookedPointerEvents(HANDLE event, HHOOK hook) : event_(event), hook_(hook) {}

    ~HookedPointerEvents() override
    {
        UnhookWindowsHookEx(hook_);
        hookedEvent = nullptr;
        CloseHandle(event_);
    }

    void wait(int timeoutMs) override
    {
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
            const DWORD woke = MsgWaitForMultipleObjects(1, &event_, FALSE, left, QS_ALLINPUT);
            if (woke != WAIT_OBJECT_0 + 1)
                return; // the event, the time or a failure
            // The hook's calls arrive as messages sent to this thread.
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }

    void wake() override { SetEvent(event_); }

private:
    HANDLE event_;
    HHOOK hook_;
};

} // namespace

std::unique_ptr<PointerEvents> hookPointerEvents()
{
    const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event)
        return nullptr;
    HANDLE expected = nullptr;
    if (!hookedEvent.compare_exchange_strong(expected, event)) {
        CloseHandle(event);
        return nullptr;
    }
    const HHOOK hook = SetWindowsHookExA(WH_MOUSE_LL, pointerHook, GetModuleHandleA(nullptr), 0);
    if (!hook) {
        hookedEvent = nullptr;
        CloseHandle(event);
        return nullptr;
    }
    return std::make_unique<HookedPointerEvents>(event, hook);
}
