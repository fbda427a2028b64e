#include "app/SharedMemory.h"

#include <cstring>

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Log.h"

namespace {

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
    close();
    name_ = name;
    size_ = size;
    create_ = create;
    try {
        if (size <= 0)
            throw Exception(formatText("Invalid shared memory size %d", static_cast<int>(size)));
        SharedAreaFailure failure;
        area_ = sharedAreaProvider().open(name, static_cast<uint32_t>(size), create, failure);
        if (!area_)
            throw Exception(failureText(failure));
    } catch (const std::exception& error) {
        writeLog("SharedMemory", std::string("Exception: ") + error.what());
        close();
        return false;
    }
    writeLog("SharedMemory", "Connected to: " + name);
    return true;
}

void SharedMemory::close() { area_.reset(); }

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
            std::memset(view, 0, static_cast<size_t>(size_));
            const int length = data.size() < size_ ? data.size() : size_;
            if (length > 0)
                std::memcpy(view, data.data(), static_cast<size_t>(length));
            written = true;
        }
    } catch (...) {
        written = false;
    }
    area_->unlock();
    return written;
}
