#include "platform/win32/Win32CoverSchedule.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <exception>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/CoverSchedulePlatform.h"
#include "platform/WindowObjects.h"

namespace {

void tellClockFired();
void tellWindowChanged(const ObservedWindowEvent& event);

constexpr UINT kWakeMessage = WM_APP + 0x47;
// One fixed id, so setting the timer again replaces the running one instead of adding a second.
constexpr UINT_PTR kClockTimer = 1;
constexpr const char* kClassName = "GlimmerstackHudCoverClock";

void runSchedule(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        tellClockFired();
    } catch (const std::exception& e) {
        reportWindowProcedureError("WUSC (Error)", e.what(), reinterpret_cast<uintptr_t>(window), message, wParam,
                                   static_cast<uintptr_t>(lParam));
    } catch (...) {
        reportWindowProcedureError("WUSC (Error)", "", reinterpret_cast<uintptr_t>(window), message, wParam,
                                   static_cast<uintptr_t>(lParam));
    }
}

LRESULT CALLBACK clockProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_TIMER && wParam == kClockTimer) || message == kWakeMessage) {
        runSchedule(window, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

ObservedWindowEvent::Kind kindOf(DWORD event)
{
    // The hooked ranges deliver just the four events named here, since the minimise start and end
    // are neighbouring values.
    switch (event) {
    case EVENT_OBJECT_LOCATIONCHANGE:
        return ObservedWindowEvent::Kind::LocationChanged;
    case EVENT_OBJECT_DESTROY:
        return ObservedWindowEvent::Kind::Destroyed;
    case EVENT_SYSTEM_MINIMIZESTART:
        return ObservedWindowEvent::Kind::MinimizeStart;
    case EVENT_SYSTEM_MINIMIZEEND:
        return ObservedWindowEvent::Kind::MinimizeEnd;
    default:
        return ObservedWindowEvent::Kind::Other;
    }
}

// Out of context: the system delivers these through the GUI thread's message loop.
void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    try {
        tellWindowChanged(
            {kindOf(event), reinterpret_cast<WindowHandle>(window), static_cast<int32_t>(objectId),
             static_cast<int32_t>(childId)});
    } catch (...) {
        // A missed report costs only promptness: the tick still follows the table.
    }
}

// The hooks of one process: one per event range, so the noisy ranges between
// (focus, selection, names, values) are never delivered.
struct ProcessHooks {
    // A slot stays null where the system refused the hook.
    HWINEVENTHOOK hooks[3] = {};
};

// Without its clock no cover would update again: a failure is said in the log.
void reportClockFailure(const char* call)
{
    // Read first, before formatting or logging can change the thread's last error.
    const unsigned long error = GetLastError();
    writeLog("WindowUpdaterServer (Error)", formatText("%s failed for the covers' clock (GetLastError: %lu)", call, error));
}

void wake(HWND clock)
{
    if (!PostMessageA(clock, kWakeMessage, 0, 0))
        reportClockFailure("PostMessage");
}

class Win32CoverSchedulePlatform final : public CoverSchedulePlatform {
public:
    // Negative stops the timer, zero posts a wake-up, and a positive delay sets the timer, which
    // then repeats until it is stopped or set again. A delay of 5 is raised to 10, while 250 stays
    // as it is.
    void armClock(int ms) override
    {
        HWND clock = window();
        if (!clock)
            return;
        if (ms < 0)
            KillTimer(clock, kClockTimer);
        else if (ms == 0)
            wake(clock); // a timer cannot fire sooner than 10 ms
        else if (!SetTimer(clock, kClockTimer, static_cast<UINT>(std::max<int>(ms, USER_TIMER_MINIMUM)), nullptr))
            reportClockFailure("SetTimer");
    }

    void wakeClock() override
    {
        // Only reads the handle: creating the window here would tie it to the calling thread. A
        // wake-up before the first arming is therefore dropped.
        if (HWND clock = window_.load())
            wake(clock);
    }

    // Returns the address of a heap-allocated set as the hook's key, or 0 when no range could be
    // hooked. One hook is enough for success, so a set may be partial. The key must go to
    // unhookProcessWindows once to free it.
    uintptr_t hookProcessWindows(uint32_t processId) override
    {
        static const DWORD ranges[3][2] = {{EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE},
                                           {EVENT_OBJECT_DESTROY, EVENT_OBJECT_DESTROY},
                                           {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND}};
        auto* set = new ProcessHooks;
        bool any = false;
        for (int i = 0; i < 3; ++i) {
            set->hooks[i] = SetWinEventHook(ranges[i][0], ranges[i][1], nullptr, &onWinEvent, processId, 0,
                                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
            any = any || set->hooks[i];
        }
        if (!any) {
            delete set;
            return 0;
        }
        return reinterpret_cast<uintptr_t>(set);
    }

    // Takes a nonzero key from hookProcessWindows and must run on the thread that set the hooks,
    // as UnhookWinEvent requires. The key is invalid afterwards.
    void unhookProcessWindows(uintptr_t hook) override
    {
        auto* set = reinterpret_cast<ProcessHooks*>(hook);
        for (HWINEVENTHOOK handle : set->hooks)
            if (handle)
                UnhookWinEvent(handle);
        delete set;
    }

    WindowHandle foregroundWindow() override { return reinterpret_cast<WindowHandle>(GetForegroundWindow()); }

    // The clock's window procedure and the event hook carry no context: they
    // reach the one schedule of the GUI thread through these.
    using CoverSchedulePlatform::tellClockFired;
    using CoverSchedulePlatform::tellWindowChanged;

private:
    // Made on the GUI thread by the first arming, which comes before any
    // cover can be asked for a frame; other threads only post to it.
    HWND window()
    {
        if (HWND existing = window_.load())
            return existing;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &clockProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        // The result is not checked: after a failed creation the next arming comes through here
        // again, and the class is then already registered.
        RegisterClassA(&windowClass);
        HWND created = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
        window_ = created;
        return created;
    }

    // Atomic because wakeClock may read it on another thread while the first arming stores it.
    std::atomic<HWND> window_{nullptr};
};

Win32CoverSchedulePlatform& theSchedule()
{
    static Win32CoverSchedulePlatform platform;
    return platform;
}

void tellClockFired() { theSchedule().tellClockFired(); }
void tellWindowChanged(const ObservedWindowEvent& event) { theSchedule().tellWindowChanged(event); }

} // namespace

CoverSchedulePlatform& win32CoverSchedulePlatform() { return theSchedule(); }
