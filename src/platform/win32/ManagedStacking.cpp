#include "platform/win32/ManagedStacking.h"

namespace {

// The show that waits for the owner's answer, kept on the window itself: the
// answer finds the latest one there, or nothing when a hide came first.
constexpr const char* kPendingShowFlags = "GlimmerstackPendingShow";
constexpr const char* kPendingShowAfter = "GlimmerstackPendingShowAfter";
constexpr const char* kPendingRestack = "GlimmerstackPendingRestack";
constexpr UINT kInPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;

// Only the windows made for a window manager to keep (see DesktopSession.h)
// carry a system menu.
bool keptByManager(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) != 0; }

HWND foreignOwner(HWND window)
{
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner)
        return nullptr;
    DWORD ownerProcess = 0;
    GetWindowThreadProcessId(owner, &ownerProcess);
    return ownerProcess != GetCurrentProcessId() ? owner : nullptr;
}

void dropPendingShow(HWND window)
{
    RemovePropA(window, kPendingShowFlags);
    RemovePropA(window, kPendingShowAfter);
    RemovePropA(window, kPendingRestack);
}

// Runs on the thread that asked (the window's own), when the owner has answered.
void CALLBACK ownerAnswered(HWND, UINT, ULONG_PTR data, LRESULT)
{
    HWND window = reinterpret_cast<HWND>(data);
    // Gone, or another thread's window under a reused handle: nothing to show.
    if (!IsWindow(window) || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return;
    if (RemovePropA(window, kPendingRestack) && IsWindowVisible(window)) {
        // Hidden and shown where it is in the Z-order: what puts it back over
        // its table is the manager's placing of a window it is given anew.
        SetWindowPos(window, nullptr, 0, 0, 0, 0, kInPlace | SWP_HIDEWINDOW);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, kInPlace | SWP_SHOWWINDOW);
        return;
    }
    const auto flags = static_cast<UINT>(reinterpret_cast<uintptr_t>(GetPropA(window, kPendingShowFlags)));
    if (flags == 0)
        return;
    HWND insertAfter = static_cast<HWND>(GetPropA(window, kPendingShowAfter));
    dropPendingShow(window);
    SetWindowPos(window, insertAfter, 0, 0, 0, 0, flags);
}

// Asks the owner without waiting; false when the question could not be sent.
bool showWhenOwnerAnswers(HWND window, HWND owner, HWND insertAfter, UINT flags)
{
    // Only the show waits: place and size stay as they are until then.
    const UINT show = (flags | SWP_NOMOVE | SWP_NOSIZE) & ~SWP_ASYNCWINDOWPOS;
    if (!SetPropA(window, kPendingShowFlags, reinterpret_cast<HANDLE>(uintptr_t{show})) ||
        !SetPropA(window, kPendingShowAfter, insertAfter)) {
        dropPendingShow(window);
        return false;
    }
    if (!SendMessageCallbackA(owner, WM_NULL, 0, 0, ownerAnswered, reinterpret_cast<ULONG_PTR>(window))) {
        dropPendingShow(window);
        return false;
    }
    return true;
}

} // namespace

bool positionOverlayWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    if (flags & SWP_HIDEWINDOW)
        dropPendingShow(window);
    // Deferred only where the answer can come back: on the window's own thread,
    // which takes its messages.
    HWND owner = nullptr;
    if ((flags & SWP_SHOWWINDOW) && keptByManager(window) &&
        GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        owner = foreignOwner(window);
    if (!owner)
        return SetWindowPos(window, insertAfter, x, y, width, height, flags) != FALSE;
    const UINT rest = flags & ~SWP_SHOWWINDOW;
    // A move or resize asked with the show is made now; the show waits.
    if ((rest & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) &&
        !SetWindowPos(window, nullptr, x, y, width, height, rest | SWP_NOZORDER))
        return false;
    if (showWhenOwnerAnswers(window, owner, insertAfter, flags))
        return true;
    // Without the question the show is made now, as everywhere else.
    return SetWindowPos(window, insertAfter, x, y, width, height, flags) != FALSE;
}

void restackAfterClick(HWND window)
{
    if (!keptByManager(window) || !IsWindowVisible(window))
        return;
    // The table in front: raising its cover changed nothing anyone sees, and
    // showing it again would only make it blink.
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner || GetForegroundWindow() == owner)
        return;
    // Shown again it is mapped again, which waits for the owner: so all of it
    // waits for the owner's answer, and meanwhile the cover stays as it is.
    if (!foreignOwner(window)) {
        SetWindowPos(window, nullptr, 0, 0, 0, 0, kInPlace | SWP_HIDEWINDOW);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, kInPlace | SWP_SHOWWINDOW);
        return;
    }
    if (SetPropA(window, kPendingRestack, reinterpret_cast<HANDLE>(uintptr_t{1})) &&
        !SendMessageCallbackA(owner, WM_NULL, 0, 0, ownerAnswered, reinterpret_cast<ULONG_PTR>(window)))
        RemovePropA(window, kPendingRestack);
}
