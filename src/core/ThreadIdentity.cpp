/*
 * Asks the system for the running thread's numeric id and compares it with one stored id to
 * recognise the main thread.
 */
#include "core/ThreadIdentity.h"

#include <atomic>

#ifdef _WIN32
extern "C" __declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

uint32_t systemThreadId()
{
#ifdef _WIN32
    return static_cast<uint32_t>(GetCurrentThreadId());
#else
    return static_cast<uint32_t>(::syscall(SYS_gettid));
#endif
}

// Static initialisation runs on the thread that starts the process.
std::atomic<uint32_t> mainThread{systemThreadId()};

} // namespace

namespace ThreadIdentity {

uint32_t currentId() { return systemThreadId(); }
// Relaxed order is enough, because only the id itself is compared and no other data depends on it.
bool isMainThread() { return systemThreadId() == mainThread.load(std::memory_order_relaxed); }
void setMainThread() { mainThread = systemThreadId(); }

} // namespace ThreadIdentity
