#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One named shared-memory area with its named mutex, as the operating system
// provides them: the mutex is named base + "_mutex", the mapping base + "_file".
// The Win32 layer implements it with kernel objects; native tests use an
// in-memory fake that can also make the mutex misbehave.
class SharedArea {
public:
    enum class Wait {
        Acquired,
        // The previous owner died holding the mutex: we own it now and must release it.
        Abandoned,
        Failed,
    };

    virtual ~SharedArea() = default;
    virtual Wait lock() = 0;
    virtual void unlock() = 0;
    virtual uint8_t* bytes() = 0;
};

// Which kernel object could not be made, with the system's error code.
struct SharedAreaFailure {
    enum class Step { Mutex, Mapping, View };
    Step step = Step::Mutex;
    uint32_t errorCode = 0;
};

class SharedAreaProvider {
public:
    virtual ~SharedAreaProvider() = default;
    // create: make the mapping when it does not exist yet (an existing one is
    // opened); otherwise only open an existing one. Null on failure.
    virtual std::unique_ptr<SharedArea> open(const std::string& baseName, uint32_t size, bool create,
                                             SharedAreaFailure& failure) = 0;
};

// The installed platform bundle's provider; throws when none is installed.
SharedAreaProvider& sharedAreaProvider();
