/*
 * Moves text and raw bytes between two processes through a named memory area obtained from a
 * SharedAreaProvider. A successful open is needed first; until then the readers return empty
 * results and write returns false. Reading and writing follow one path: check the area, take its
 * mutex, touch the view inside a try block, release the mutex. looksEmpty is the exception, a
 * lock-free peek that spares takeText the mutex when nothing has arrived. Writes and readAndClear
 * share usedLength_, which limits how much old content a write must zero.
 */
#include "app/SharedMemory.h"

#include <atomic>
#include <cstring>

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Log.h"

namespace {

// The View step leaves the switch by break, so the last return serves it and every path yields a
// message.
std::string failureText(const SharedAreaFailure& failure)
{
    const int code = static_cast<int>(failure.errorCode);
    switch (failure.step) {
    case SharedAreaFailure::Step::Mutex:
        return formatText("Unable to create shared memory mutex (GLE:%d)", code);
    case SharedAreaFailure::Step::Mapping:
        return formatText("Unable to create shared memory file (GLE:%d)", code);
    case SharedAreaFailure::Step::View:
        break;
    }
    return formatText("Unable to create view of shared memory file (GLE:%d)", code);
}

} // namespace

bool SharedMemory::open(const std::string& name, int32_t size, bool create)
{
    // Dropping the old area first means a failed reopen leaves the object closed, not attached to
    // the earlier area.
    close();
    name_ = name;
    size_ = size;
    create_ = create;
    try {
        // Must come before the cast to uint32_t below: a size of -1 would turn into 4294967295.
        if (size <= 0)
            throw Exception(formatText("Invalid shared memory size %d", static_cast<int>(size)));
        SharedAreaFailure failure;
        area_ = areas_.open(name, static_cast<uint32_t>(size), create, failure);
        if (!area_)
            throw Exception(failureText(failure));
    } catch (const std::exception& error) {
        writeLog("SharedMemory", std::string("Exception: ") + error.what());
        close();
        return false;
    }
    // Whatever the mapping already held counts as used, so the first write zeroes everything
    // behind its data.
    usedLength_ = size;
    writeLog("SharedMemory", "Connected to: " + name);
    return true;
}

void SharedMemory::close() { area_.reset(); }

// Dereferences area_ unchecked, so callers test for an open area first. After true, the caller
// must reach unlock() itself; no guard object does it.
bool SharedMemory::lock(const char* failureText)
{
    // An abandoned mutex means the other process died while holding it; the
    // wait still made us the owner, so we go on and release it as usual.
    if (area_->lock() == SharedArea::Wait::Failed) {
        writeLog("SharedMemory", failureText);
        return false;
    }
    return true;
}

bool SharedMemory::isEmpty()
{
    if (!area_)
        return true;
    if (!lock("Unable to lock mutex for reading"))
        return true;
    bool empty = false;
    // Nothing may leave this block by exception, or the unlock below would be skipped and the
    // mutex would stay held.
    try {
        const uint8_t* view = area_->bytes();
        if (!view) {
            empty = true;
        } else {
            uint32_t head;
            std::memcpy(&head, view, sizeof head);
            empty = head == 0;
        }
    } catch (...) {
        // A fault while touching the view: treat the area as holding text.
        empty = false;
    }
    area_->unlock();
    return empty;
}

bool SharedMemory::looksEmpty()
{
    if (!area_)
        return true;
    try {
        uint8_t* view = area_->bytes();
        if (!view)
            return true;
        // The view is page-aligned, so its first word is read in one piece.
        return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(view)).load(std::memory_order_acquire) == 0;
    } catch (...) {
        return false; // let the locked read find out
    }
}

std::string SharedMemory::takeText()
{
    if (looksEmpty())
        return {};
    if (!lock("Unable to lock mutex for reading"))
        return {};
    std::string text;
    try {
        if (uint8_t* view = area_->bytes()) {
            // The search stops at size_, so text that fills the area without a zero byte is still
            // read within bounds. With "AB" and a zero byte, length is 2 and just those two bytes
            // are cleared.
            const auto* end = static_cast<const uint8_t*>(std::memchr(view, 0, static_cast<size_t>(size_)));
            const size_t length = end ? static_cast<size_t>(end - view) : static_cast<size_t>(size_);
            text.assign(reinterpret_cast<const char*>(view), length);
            std::memset(view, 0, length);
        }
    } catch (...) {
        text.clear();
    }
    area_->unlock();
    return text;
}

ByteBuffer SharedMemory::readAndClear()
{
    if (!area_)
        return {};
    if (!lock("Unable to lock mutex for reading"))
        return {};
    ByteBuffer buffer(size_, nullptr);
    try {
        if (uint8_t* view = area_->bytes()) {
            std::memcpy(buffer.data(), view, static_cast<size_t>(size_));
            std::memset(view, 0, static_cast<size_t>(size_));
            // The area is all zeros now, so the next write has no old tail to remove.
            usedLength_ = 0;
        } else {
            buffer = ByteBuffer();
        }
    } catch (...) {
        buffer = ByteBuffer();
    }
    area_->unlock();
    return buffer;
}

bool SharedMemory::write(const ByteBuffer& data)
{
    if (!area_)
        return false;
    if (!lock("Unable to lock mutex for writing"))
        return false;
    bool written = false;
    try {
        if (uint8_t* view = area_->bytes()) {
            // With size_ 100, a previous write of 40 bytes and 10 new ones, bytes 10 to 39 are
            // zeroed and bytes 0 to 9 copied. An empty buffer gives length 0, which erases the
            // previous write and copies nothing.
            const int length = data.size() < size_ ? data.size() : size_;
            // Whatever the reader cleared, the tail of a longer earlier write
            // would otherwise follow the new text.
            if (usedLength_ > length)
                std::memset(view + length, 0, static_cast<size_t>(usedLength_ - length));
            if (length > 0)
                std::memcpy(view, data.data(), static_cast<size_t>(length));
            usedLength_ = length;
            written = true;
        }
    } catch (...) {
        written = false;
        usedLength_ = size_; // unknown now: the next write clears everything
    }
    area_->unlock();
    return written;
}
