#include "platform/win32/PointerEventHook.h"

#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/win32/CountedHandles.h"

namespace {

// The event of the one hook: the hook procedure has no context of its own.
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

// The hook lives on a thread of its own that does nothing but answer it. The
// system holds every mouse event of the desktop until a low-level hook's
// thread answers, so the monitor, whose passes may wait for a HUD's lock, must
// never be the thread that answers.
class HookedPointerEvents final : public PointerEvents {
public:
    explicit HookedPointerEvents(KernelHandle event) : event_(std::move(event)) {}

    ~HookedPointerEvents() override
    {
        if (thread_.joinable()) {
            PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
            thread_.join();
        }
        hookedEvent = nullptr;
    }

    // False when the hook could not be installed; the object is then only to be destroyed.
    bool start()
    {
        const KernelHandle ready = createEvent(true, false);
        if (!ready)
            return false;
        bool hooked = false;
        thread_ = std::thread([this, signal = ready.get(), &hooked] { answerHook(signal, hooked); });
        WaitForSingleObject(ready.get(), INFINITE);
        if (!hooked)
            thread_.join();
        return hooked;
    }

    void wait(int timeoutMs) override { WaitForSingleObject(event_.get(), static_cast<DWORD>(timeoutMs)); }

    void wake() override { SetEvent(event_.get()); }

private:
    void answerHook(HANDLE ready, bool& hooked)
    {
        // The thread's queue exists before anyone can post the quit to it.
        MSG message;
        PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        threadId_ = GetCurrentThreadId();
        const HHOOK hook = setCountedMouseHook(pointerHook);
        hooked = hook != nullptr;
        SetEvent(ready);
        if (!hook)
            return;
        // The hook's calls arrive as messages sent to this thread.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        unhookCounted(hook);
    }

    KernelHandle event_;
    std::thread thread_;
    DWORD threadId_ = 0;
};

} // namespace

std::unique_ptr<PointerEvents> hookPointerEvents()
{
    KernelHandle event = createEvent(false, false);
    if (!event)
        return nullptr;
    HANDLE expected = nullptr;
    if (!hookedEvent.compare_exchange_strong(expected, event.get()))
        return nullptr;
    auto events = std::make_unique<HookedPointerEvents>(std::move(event));
    if (!events->start())
        return nullptr; // the destructor gives the event back
    return events;
}
