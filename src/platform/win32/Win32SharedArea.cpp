/*
 * Opens a named block of memory shared between processes, together with the named mutex that
 * guards it. The provider makes the mutex, the mapping and the view in that order, and reports the
 * step that failed with its error code. On success the area takes over all three; callers bracket
 * their use of the bytes with lock and unlock.
 */
#include "platform/win32/Win32SharedArea.h"

#include <windows.h>

#include "platform/win32/CountedHandles.h"

namespace {

class Win32SharedArea : public SharedArea {
public:
    Win32SharedArea(KernelHandle mutex, KernelHandle mapping, void* view)
        : mutex_(std::move(mutex)), mapping_(std::move(mapping)), view_(view)
    {
    }
    ~Win32SharedArea() override
    {
        // The view goes before the mapping handle, the mapping before the mutex.
        if (view_)
            UnmapViewOfFile(view_);
    }

    // Waits without a time limit. After Abandoned the caller owns the mutex just as after Acquired
    // and must unlock it, but the previous owner ended while holding it, so the data may be
    // half-written.
    Wait lock() override
    {
        switch (WaitForSingleObject(mutex_.get(), INFINITE)) {
        case WAIT_OBJECT_0:
            return Wait::Acquired;
        case WAIT_ABANDONED:
            return Wait::Abandoned;
        default:
            return Wait::Failed;
        }
    }

    void unlock() override { ReleaseMutex(mutex_.get()); }
    uint8_t* bytes() override { return static_cast<uint8_t*>(view_); }

private:
    // Members are destroyed in reverse order of declaration, so mapping_ has to stay below mutex_
    // to be closed first.
    KernelHandle mutex_;
    KernelHandle mapping_;
    void* view_;
};

Win32SharedAreaProvider theProvider;

} // namespace

std::unique_ptr<SharedArea> Win32SharedAreaProvider::open(const std::string& baseName, uint32_t size, bool create,
                                                          SharedAreaFailure& failure)
{
    KernelHandle mutex = createMutex((baseName + "_mutex").c_str());
    if (!mutex) {
        failure = {SharedAreaFailure::Step::Mutex, GetLastError()};
        return nullptr;
    }
    const std::string mappingName = baseName + "_file";
    KernelHandle mapping = create ? createFileMapping(size, mappingName.c_str()) : openFileMapping(mappingName.c_str());
    if (!mapping) {
        failure = {SharedAreaFailure::Step::Mapping, GetLastError()};
        return nullptr;
    }
    void* view = MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        failure = {SharedAreaFailure::Step::View, GetLastError()};
        return nullptr;
    }
    // A mapping that another program made smaller than the area would let a
    // zero fill run past its end.
    MEMORY_BASIC_INFORMATION region{};
    // For a size of 10000, a mapping of one 4096-byte page is refused here. No area owns the view
    // yet, so it is unmapped by hand.
    if (VirtualQuery(view, &region, sizeof region) == 0 || region.RegionSize < size) {
        failure = {SharedAreaFailure::Step::View, ERROR_BAD_LENGTH};
        UnmapViewOfFile(view);
        return nullptr;
    }
    return std::make_unique<Win32SharedArea>(std::move(mutex), std::move(mapping), view);
}

SharedAreaProvider& win32SharedAreaProvider() { return theProvider; }
