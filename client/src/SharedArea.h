#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// One named shared-memory area of the wire, with the named mutex both sides
// take for every look at it: "<name>_mutex" and "<name>_file".
class SharedArea {
public:
    SharedArea() = default;
    ~SharedArea() { close(); }
    SharedArea(const SharedArea&) = delete;
    SharedArea& operator=(const SharedArea&) = delete;

    // create: make the mapping when it does not exist yet (else open an existing one).
    // False with error set when the mutex, mapping or view cannot be had.
    bool open(const char* name, size_t size, bool create, std::string& error);
    void close();
    bool isOpen() const { return view_ != nullptr; }

    // The area is empty when its first four bytes are zero. An area that cannot be
    // locked counts as not empty, so nothing is written over unread text.
    bool isEmpty();
    // Zero-fills the area and copies data to its start. False when it could not be locked.
    bool write(const void* data, size_t size);
    // The text up to the first zero byte (or the whole area), after which the area is zero.
    std::string take();

private:
    bool lock();
    void unlock() { ReleaseMutex(mutex_); }

    HANDLE mutex_ = nullptr;
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
    size_t size_ = 0;
};
