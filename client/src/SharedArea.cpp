/*
 * Maps a named memory area and guards its bytes with a named mutex, so that two processes can pass
 * text through it. open() gets the mutex, the mapping and the view in that order, and close()
 * gives back whichever of them exist. isEmpty(), write() and take() each lock, work on the view
 * and unlock again.
 */
#include "SharedArea.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The HUD holds an area's mutex only to copy the text; a wait this long means it
// hangs, and the client must not hang with it.
constexpr DWORD kLockTimeoutMs = 2000;

std::string failure(const char* what, const std::string& name)
{
    char text[256];
    std::snprintf(text, sizeof text, "cannot %s %s (error %lu)", what, name.c_str(), GetLastError());
    return text;
}

} // namespace

bool SharedArea::open(const char* name, size_t size, bool create, std::string& error)
{
    close();
    const std::string base(name);
    mutex_ = CreateMutexA(nullptr, FALSE, (base + "_mutex").c_str());
    if (!mutex_) {
        error = failure("create the mutex of", base);
        return false;
    }
    const std::string file = base + "_file";
    mapping_ = create ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size),
                                           file.c_str())
                      : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, file.c_str());
    if (!mapping_) {
        // The message is built before close(), whose calls could change what GetLastError()
        // returns.
        error = failure(create ? "create the shared-memory area" : "open the shared-memory area", base);
        close();
        return false;
    }
    view_ = static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!view_) {
        error = failure("map the shared-memory area", base);
        close();
        return false;
    }
    size_ = size;
    return true;
}

void SharedArea::close()
{
    if (view_)
        UnmapViewOfFile(view_);
    if (mapping_)
        CloseHandle(mapping_);
    if (mutex_)
        CloseHandle(mutex_);
    view_ = nullptr;
    mapping_ = nullptr;
    mutex_ = nullptr;
    size_ = 0;
}

bool SharedArea::lock()
{
    // An abandoned mutex (its holder died) is ours now: go on and release it as usual.
    const DWORD result = WaitForSingleObject(mutex_, kLockTimeoutMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool SharedArea::isEmpty()
{
    // Without a view there is no unread text to protect, so this answers true, unlike a failed
    // lock.
    if (!view_)
        return true;
    if (!lock())
        return false;
    uint32_t head;
    std::memcpy(&head, view_, sizeof head);
    unlock();
    return head == 0;
}

bool SharedArea::write(const void* data, size_t size)
{
    if (!view_ || !lock())
        return false;
    const size_t length = size < size_ ? size : size_;
    // Clearing the whole area first ends shorter data with a zero byte, where take() stops. Data
    // that fills the area has no such byte; longer data is cut to size_.
    std::memset(view_, 0, size_);
    if (length)
        std::memcpy(view_, data, length);
    unlock();
    return true;
}

std::string SharedArea::take()
{
    if (!view_ || !lock())
        return {};
    const auto* zero = static_cast<const unsigned char*>(std::memchr(view_, 0, size_));
    const size_t length = zero ? static_cast<size_t>(zero - view_) : size_;
    std::string text(reinterpret_cast<const char*>(view_), length);
    // Cleared under the same lock as the copy, so nothing the other side writes in between can be
    // wiped unread.
    std::memset(view_, 0, length);
    unlock();
    return text;
}
