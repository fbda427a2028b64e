#pragma once

#include <windows.h>

#include <utility>

#include "core/ResourceCounts.h"

// The owners of the process's kernel handles, windows, timers, hooks and
// menus. Like the GDI owners (GdiObjects.h) they are the only way the program
// makes these (scripts/check-raw-handles.py names a raw call elsewhere), count
// what is live in resourceCounts() and fail as the system does while creation
// of their kind is refused there.

// A kernel handle (event, mutex, file mapping, process, token): CloseHandle.
class KernelHandle {
public:
    KernelHandle() = default;
    ~KernelHandle() { reset(); }
    KernelHandle(KernelHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    KernelHandle& operator=(KernelHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset();

    // Takes a handle the system just made; a null one is reported as the call's failure.
    static KernelHandle adopt(HANDLE handle, const char* call);

private:
    HANDLE handle_ = nullptr;
};

KernelHandle createEvent(bool manualReset, bool initiallySet);
KernelHandle createMutex(const char* name);
KernelHandle createFileMapping(DWORD size, const char* name);
KernelHandle openFileMapping(const char* name);
KernelHandle openProcess(DWORD rights, DWORD processId);
KernelHandle openProcessToken(HANDLE process, DWORD rights);

// Windows. A window of a class of ours is counted from its creation to its
// WM_NCDESTROY, whose handling calls windowDestroyed (a window may be
// destroyed by the system, with its owner, so its end is seen there). A window
// of a system class, whose procedure is not ours, lives in an OwnedWindow.
HWND createCountedWindow(DWORD extendedStyle, const char* className, const char* title, DWORD style, int x, int y,
                         int width, int height, HWND parent, void* creationData);
// At WM_NCDESTROY of a counted window: it and the timers it held are gone.
void windowDestroyed(HWND window);

class OwnedWindow {
public:
    OwnedWindow() = default;
    OwnedWindow(DWORD extendedStyle, const char* className, DWORD style);
    ~OwnedWindow() { reset(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    HWND get() const { return window_; }
    explicit operator bool() const { return window_ != nullptr; }
    void reset();

private:
    HWND window_ = nullptr;
};

// Timers of a window: one count per (window, id) set and not yet killed.
bool setCountedTimer(HWND window, UINT_PTR id, UINT periodMs);
void killCountedTimer(HWND window, UINT_PTR id);

// Hooks.
HHOOK setCountedMouseHook(HOOKPROC procedure);
void unhookCounted(HHOOK hook);
HWINEVENTHOOK setCountedWinEventHook(DWORD firstEvent, DWORD lastEvent, WINEVENTPROC procedure, DWORD processId,
                                     DWORD flags);
void unhookCounted(HWINEVENTHOOK hook);

// A pop-up menu: DestroyMenu, which also destroys the sub-menus attached to it.
class MenuOwner {
public:
    MenuOwner();
    ~MenuOwner() { reset(); }
    MenuOwner(const MenuOwner&) = delete;
    MenuOwner& operator=(const MenuOwner&) = delete;

    HMENU get() const { return menu_; }
    explicit operator bool() const { return menu_ != nullptr; }
    // Attached to a parent menu, which destroys it from now on.
    HMENU attach();
    void reset();

private:
    HMENU menu_ = nullptr;
};
