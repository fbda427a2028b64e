/*
 * Opens a named mutex and a named file mapping as a pair and returns them as one object, which
 * locks with the first and exposes the bytes of the second. Mutex, mapping and view are acquired
 * in that order, and a failure records its step and error code and releases what was already
 * acquired. On success the returned object owns all three. bytes() does not take the mutex, so
 * callers bracket their access with lock and unlock.
 */
#include "platform/win32/Win32SharedArea.h"

#include <windows.h>

namespace {

class HandleOwner {
public:
    explicit HandleOwner(HANDLE handle = nullptr) : handle_(handle) {}
    ~HandleOwner()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

class Win32SharedArea : public SharedArea {
public:
    Win32SharedArea(HANDLE mutex, HANDLE mapping, void* view) : mutex_(mutex), mapping_(mapping), view_(view) {}
    ~Win32SharedArea() override
    {
        // The view goes before the mapping handle, the mapping before the mutex.
        if (view_)
            UnmapViewOfFile(view_);
    }

    Wait lock() override
    {
        switch (WaitForSingleObject(mutex_.get(), INFINITE)) {
        case WAIT_OBJECT_0:
            return Wait::Acquired;
        // The mutex is held in this case too: its last owner ended without releasing it, so unlock
        // is still due and the bytes may be half written.
        case WAIT_ABANDONED:
            return Wait::Abandoned;
        default:
            return Wait::Failed;
        }
    }

    void unlock() override { ReleaseMutex(mutex_.get()); }
    uint8_t* bytes() override { return static_cast<uint8_t*>(view_); }

private:
    // Members are destroyed in reverse order, so mapping_ must stay declared after mutex_ to be
    // closed first.
    HandleOwner mutex_;
    HandleOwner mapping_;
    void* view_;
};

Win32SharedAreaProvider theProvider;

} // namespace

std::unique_ptr<SharedArea> Win32SharedAreaProvider::open(const std::string& baseName, uint32_t size, bool create,
                                                          SharedAreaFailure& failure)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, (baseName + "_mutex").c_str());
    if (!mutex) {
        failure = {SharedAreaFailure::Step::Mutex, GetLastError()};
        return nullptr;
    }
    const std::string mappingName = baseName + "_file";
    // If the name already exists, creating returns the existing mapping with its own size, hence
    // the size check below.
    HANDLE mapping = create ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                                 mappingName.c_str())
                            : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str());
    if (!mapping) {
        // The error is read before CloseHandle, which may overwrite it.
        failure = {SharedAreaFailure::Step::Mapping, GetLastError()};
        CloseHandle(mutex);
        return nullptr;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        failure = {SharedAreaFailure::Step::View, GetLastError()};
        CloseHandle(mapping);
        CloseHandle(mutex);
        return nullptr;
    }
    // A mapping that another program made smaller than the area would let a
    // zero fill run past its end.
    MEMORY_BASIC_INFORMATION region{};
    // RegionSize counts whole pages: with 4096-byte pages, a 4096-byte mapping is refused when
    // size is 5000.
    if (VirtualQuery(view, &region, sizeof region) == 0 || region.RegionSize < size) {
        failure = {SharedAreaFailure::Step::View, ERROR_BAD_LENGTH};
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<Win32SharedArea>(mutex, mapping, view);
}

SharedAreaProvider& win32SharedAreaProvider() { return theProvider; }
