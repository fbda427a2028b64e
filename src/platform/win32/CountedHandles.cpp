/*
 * Wraps the system calls that make and end kernel handles, windows, timers, hooks and menus so
 * that resourceCounts() follows what is live. A creation first asks mayCreate, then calls the
 * system, then reports either created or failed; a refusal by mayCreate returns an empty result
 * without the system call. Ends are counted only for something that was held or registered.
 * Windows of our classes and timers are kept in registries because the system can end them by
 * itself, while the other kinds are counted by their owner or by the matching unhook call.
 */
#include "platform/win32/CountedHandles.h"

#include <mutex>
#include <set>
#include <utility>

#include "platform/win32/GdiObjects.h"

namespace {

using gdiOwners::failed;
using gdiOwners::mayCreate;

// The system keys a window's timers by (window, id) and kills them with the
// window, so a set of those pairs is the count.
class TimerRegistry {
public:
    void set(HWND window, UINT_PTR id)
    {
        std::lock_guard lock(mutex_);
        // Setting a timer again under the same id replaces it in the system, so only a new pair
        // counts: two sets and one kill come out at zero.
        if (timers_.insert({window, id}).second)
            resourceCounts().created(ResourceKind::Timer);
    }
    void kill(HWND window, UINT_PTR id)
    {
        std::lock_guard lock(mutex_);
        if (timers_.erase({window, id}) != 0)
            resourceCounts().released(ResourceKind::Timer);
    }
    void windowGone(HWND window)
    {
        std::lock_guard lock(mutex_);
        // Pairs sort by window and then by id, and 0 is the lowest id, so this is the window's
        // first timer. With (A,1), (A,7) and (B,1), ending A releases two and stops at B.
        auto it = timers_.lower_bound({window, 0});
        while (it != timers_.end() && it->first == window) {
            it = timers_.erase(it);
            resourceCounts().released(ResourceKind::Timer);
        }
    }

private:
    std::mutex mutex_; // leaf
    std::set<std::pair<HWND, UINT_PTR>> timers_;
};

// The counted windows of our classes. A window whose creation failed after
// its first messages gets its WM_NCDESTROY without ever being counted, so the
// end counts only a window that is here.
class WindowRegistry {
public:
    void add(HWND window)
    {
        std::lock_guard lock(mutex_);
        if (windows_.insert(window).second)
            resourceCounts().created(ResourceKind::Window);
    }
    void remove(HWND window)
    {
        std::lock_guard lock(mutex_);
        if (windows_.erase(window) != 0)
            resourceCounts().released(ResourceKind::Window);
    }

private:
    std::mutex mutex_; // leaf
    std::set<HWND> windows_;
};

// Built on first use, so the registry is ready whichever caller comes first.
WindowRegistry& liveWindows()
{
    static WindowRegistry registry;
    return registry;
}

TimerRegistry& timers()
{
    static TimerRegistry registry;
    return registry;
}

} // namespace

// May be called repeatedly: the handle is nulled, so the destructor or a later reset neither
// closes nor counts it again.
void KernelHandle::reset()
{
    if (handle_) {
        CloseHandle(handle_);
        resourceCounts().released(ResourceKind::KernelHandle);
    }
    handle_ = nullptr;
}

// Null is the only value taken for failure, which fits the calls in this file. A call that fails
// with INVALID_HANDLE_VALUE, as CreateFile does, would be counted as a live handle.
KernelHandle KernelHandle::adopt(HANDLE handle, const char* call)
{
    KernelHandle owner;
    if (handle) {
        owner.handle_ = handle;
        resourceCounts().created(ResourceKind::KernelHandle);
    } else {
        failed(ResourceKind::KernelHandle, call);
    }
    return owner;
}

KernelHandle createEvent(bool manualReset, bool initiallySet)
{
    if (!mayCreate(ResourceKind::KernelHandle, "CreateEvent"))
        return {};
    return KernelHandle::adopt(CreateEventA(nullptr, manualReset, initiallySet, nullptr), "CreateEvent");
}

KernelHandle createMutex(const char* name)
{
    if (!mayCreate(ResourceKind::KernelHandle, "CreateMutex"))
        return {};
    // FALSE leaves the new mutex unowned. If the name already exists the system returns a handle
    // to that mutex, which is counted and closed like a new one.
    return KernelHandle::adopt(CreateMutexA(nullptr, FALSE, name), "CreateMutex");
}

KernelHandle createFileMapping(DWORD size, const char* name)
{
    if (!mayCreate(ResourceKind::KernelHandle, "CreateFileMapping"))
        return {};
    // INVALID_HANDLE_VALUE backs the mapping with the paging file instead of a file on disk. The 0
    // is the high half of the size, so size is the whole of it in bytes.
    return KernelHandle::adopt(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name),
                               "CreateFileMapping");
}

KernelHandle openFileMapping(const char* name)
{
    if (!mayCreate(ResourceKind::KernelHandle, "OpenFileMapping"))
        return {};
    return KernelHandle::adopt(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name), "OpenFileMapping");
}

KernelHandle openProcess(DWORD rights, DWORD processId)
{
    if (!mayCreate(ResourceKind::KernelHandle, "OpenProcess"))
        return {};
    return KernelHandle::adopt(OpenProcess(rights, FALSE, processId), "OpenProcess");
}

KernelHandle openProcessToken(HANDLE process, DWORD rights)
{
    if (!mayCreate(ResourceKind::KernelHandle, "OpenProcessToken"))
        return {};
    HANDLE token = nullptr;
    // On failure the token is forced to null, the value adopt reports as a failure. The process
    // handle is only borrowed and stays the caller's.
    if (!OpenProcessToken(process, rights, &token))
        token = nullptr;
    return KernelHandle::adopt(token, "OpenProcessToken");
}

HWND createCountedWindow(DWORD extendedStyle, const char* className, const char* title, DWORD style, int x, int y,
                         int width, int height, HWND parent, void* creationData)
{
    if (!mayCreate(ResourceKind::Window, "CreateWindowEx"))
        return nullptr;
    HWND window = CreateWindowExA(extendedStyle, className, title, style, x, y, width, height, parent, nullptr,
                                  GetModuleHandleA(nullptr), creationData);
    if (!window) {
        failed(ResourceKind::Window, "CreateWindowEx");
        return nullptr;
    }
    // The first messages, WM_NCCREATE and WM_CREATE among them, reach the window procedure inside
    // CreateWindowExA, before the window is counted.
    liveWindows().add(window);
    return window;
}

// Has to run for each counted window: the system may reuse a handle value, and a leftover entry
// would keep the next window with that value from being counted.
void windowDestroyed(HWND window)
{
    timers().windowGone(window);
    liveWindows().remove(window);
}

OwnedWindow::OwnedWindow(DWORD extendedStyle, const char* className, DWORD style)
{
    if (!mayCreate(ResourceKind::Window, "CreateWindowEx"))
        return;
    window_ = CreateWindowExA(extendedStyle, className, "", style, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    // Counted directly and not in liveWindows(): no procedure of ours sees this window's end, so
    // reset does the release.
    if (window_)
        resourceCounts().created(ResourceKind::Window);
    else
        failed(ResourceKind::Window, "CreateWindowEx");
}

// DestroyWindow works only on the thread that created the window, so the owner must be reset or
// destroyed there.
void OwnedWindow::reset()
{
    if (window_) {
        DestroyWindow(window_);
        // The system killed the window's timers with it; this takes them out of the count.
        timers().windowGone(window_);
        resourceCounts().released(ResourceKind::Window);
    }
    window_ = nullptr;
}

// The window must not be null, because the system then picks an id of its own and the pair noted
// here would not name that timer. Changing the period of a running timer also asks mayCreate; when
// refused, the old timer runs on. With no callback given, ticks arrive as WM_TIMER.
bool setCountedTimer(HWND window, UINT_PTR id, UINT periodMs)
{
    if (!mayCreate(ResourceKind::Timer, "SetTimer"))
        return false;
    if (!SetTimer(window, id, periodMs, nullptr)) {
        failed(ResourceKind::Timer, "SetTimer");
        return false;
    }
    timers().set(window, id);
    return true;
}

// A WM_TIMER already in the queue can still arrive after this. Killing an id that is not set
// leaves the count alone.
void killCountedTimer(HWND window, UINT_PTR id)
{
    KillTimer(window, id);
    timers().kill(window, id);
}

HHOOK setCountedMouseHook(HOOKPROC procedure)
{
    if (!mayCreate(ResourceKind::Hook, "SetWindowsHookEx"))
        return nullptr;
    // Thread id 0 hooks the mouse for the whole desktop. The system calls the procedure on the
    // thread that set the hook, which therefore needs a message loop. The caller owns the result
    // and ends it with unhookCounted.
    HHOOK hook = SetWindowsHookExA(WH_MOUSE_LL, procedure, GetModuleHandleA(nullptr), 0);
    if (hook)
        resourceCounts().created(ResourceKind::Hook);
    else
        failed(ResourceKind::Hook, "SetWindowsHookEx");
    return hook;
}

void unhookCounted(HHOOK hook)
{
    // A null hook is ignored, and one the system fails to remove stays counted.
    if (hook && UnhookWindowsHookEx(hook))
        resourceCounts().released(ResourceKind::Hook);
}

HWINEVENTHOOK setCountedWinEventHook(DWORD firstEvent, DWORD lastEvent, WINEVENTPROC procedure, DWORD processId,
                                     DWORD flags)
{
    if (!mayCreate(ResourceKind::Hook, "SetWinEventHook"))
        return nullptr;
    // The 0 stands for all threads of the process, and a processId of 0 for all processes. The
    // hook must be removed on the thread that set it.
    HWINEVENTHOOK hook = SetWinEventHook(firstEvent, lastEvent, nullptr, procedure, processId, 0, flags);
    if (hook)
        resourceCounts().created(ResourceKind::Hook);
    else
        failed(ResourceKind::Hook, "SetWinEventHook");
    return hook;
}

void unhookCounted(HWINEVENTHOOK hook)
{
    if (hook && UnhookWinEvent(hook))
        resourceCounts().released(ResourceKind::Hook);
}

MenuOwner::MenuOwner()
{
    if (!mayCreate(ResourceKind::Menu, "CreatePopupMenu"))
        return;
    menu_ = CreatePopupMenu();
    if (menu_)
        resourceCounts().created(ResourceKind::Menu);
    else
        failed(ResourceKind::Menu, "CreatePopupMenu");
}

HMENU MenuOwner::attach()
{
    // Counted as part of its parent from now on.
    if (menu_)
        resourceCounts().released(ResourceKind::Menu);
    // Leaves the owner empty, so its destructor does not destroy a menu that now belongs to the
    // parent.
    return std::exchange(menu_, nullptr);
}

void MenuOwner::reset()
{
    if (menu_) {
        DestroyMenu(menu_);
        // One release is enough: sub-menus handed over through attach left the count at that
        // moment.
        resourceCounts().released(ResourceKind::Menu);
    }
    menu_ = nullptr;
}
