#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ByteBuffer.h"
#include "platform/SharedArea.h"

// One named shared-memory area shared with the client, guarded by its named
// mutex. The area holds 8-bit text from its start, followed by zero bytes; it is
// empty when its first four bytes are zero. Both this process and the client
// tool use this class.
class SharedMemory {
public:
    // areas: the system's named areas, which every open goes through; they outlive this object.
    explicit SharedMemory(SharedAreaProvider& areas) : areas_(areas) {}
    ~SharedMemory() { close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // create: make the mapping (or open it when it exists); otherwise open an
    // existing one. Failures are logged and answered with false.
    bool open(const std::string& name, int32_t size, bool create);
    void close();
    bool isOpen() const { return area_ != nullptr; }

    // True when the area holds no text. A lock failure answers true, so the
    // caller does not write over text it could not check.
    bool isEmpty();

    // The same question without the mutex: one aligned word read as a whole,
    // which costs nothing when nothing arrived. "Empty" can be stale only for a
    // writer that is still filling the area (it shows up at the next look);
    // whoever acts on "not empty" takes the mutex and reads again.
    bool looksEmpty();

    // The text (up to the first zero byte, or the whole area when it holds
    // none), after which those bytes are zero. An area that looks empty is not
    // locked at all. Empty when closed or when the mutex could not be taken.
    std::string takeText();

    // The whole area (size bytes), after which the area is zero-filled. Empty
    // when the area is closed or its mutex could not be taken.
    ByteBuffer readAndClear();

    // Replaces the content: the data at the start (cut at the area's size),
    // zero bytes after it. Only the bytes this object's previous write used are
    // zeroed beyond the new data (the whole area after an open or a failed
    // write), since only one side ever writes an area. False when nothing could
    // be written (closed, lock failed).
    bool write(const ByteBuffer& data);
    void clear() { write(ByteBuffer()); }

    const std::string& name() const { return name_; }
    int32_t size() const { return size_; }

private:
    bool lock(const char* failureText);

    SharedAreaProvider& areas_;
    std::unique_ptr<SharedArea> area_;
    std::string name_;
    int32_t size_ = 0;
    bool create_ = false;
    // How far from the start the area may hold bytes of ours that are not zero.
    int32_t usedLength_ = 0;
};
