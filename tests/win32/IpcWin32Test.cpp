/*
 * Exercises the Win32 shared areas and the mutex that goes with each, through the provider itself
 * and through SharedMemory objects built on it. A test makes a name of its own, creates the area
 * under it, then reaches the same kernel objects a second way: by another SharedMemory, or by
 * opening the mutex by name on another thread.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/SharedMemory.h"
#include "platform/SharedArea.h"
#include "platform/win32/Win32SharedArea.h"

namespace {

// Process id and tick count keep runs side by side or shortly after each other off the same kernel
// objects: process 1234 at tick 567 gives "HudTestArea1234_567".
std::string uniqueName(const char* base)
{
    return std::string(base) + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}

TEST(Win32SharedAreaTest, KernelObjectsAreSharedByNameAndFailuresCarryTheErrorCode)
{
    SharedAreaProvider& areas = win32SharedAreaProvider();
    const std::string name = uniqueName("HudTestArea");

    SharedAreaFailure failure;
    // Must come before the writer creates the area: with false as the third argument a missing
    // name is an error.
    EXPECT_FALSE(areas.open(name, 4096, false, failure));
    EXPECT_EQ(failure.step, SharedAreaFailure::Step::Mapping);
    EXPECT_EQ(failure.errorCode, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));

    SharedMemory writer{areas};
    ASSERT_TRUE(writer.open(name, 4096, true));
    SharedMemory reader{areas};
    ASSERT_TRUE(reader.open(name, 4096, false));
    ASSERT_TRUE(writer.write(ByteBuffer(std::string("A\r\nB"))));
    EXPECT_FALSE(reader.isEmpty());
    EXPECT_EQ(reader.readAndClear().toString(true), "A\r\nB");
    EXPECT_TRUE(writer.isEmpty());

    // A mapping smaller than asked for is refused instead of overrun.
    SharedMemory larger{areas};
    // Asks for 1048576 bytes where the writer created 4096.
    EXPECT_FALSE(larger.open(name, 1 << 20, false));
}

TEST(Win32SharedAreaTest, AMutexLeftByADeadOwnerCountsAsTakenAndIsReleased)
{
    SharedAreaProvider& areas = win32SharedAreaProvider();
    const std::string name = uniqueName("HudTestAbandon");
    SharedMemory memory{areas};
    ASSERT_TRUE(memory.open(name, 4096, true));
    std::thread owner([&] {
        HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, (name + "_mutex").c_str());
        WaitForSingleObject(mutex, INFINITE);
        CloseHandle(mutex); // the thread ends owning it: the mutex is abandoned
    });
    // The mutex counts as abandoned only once its owner has ended, so the write has to wait for
    // the join.
    owner.join();
    ASSERT_TRUE(memory.write(ByteBuffer(std::string("after"))));
    EXPECT_EQ(memory.readAndClear().toString(true), "after");

    // Released again: another thread gets it at once.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread other([&] {
        HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, (name + "_mutex").c_str());
        // A mutex lets its owning thread in again, so only a different thread can show that memory
        // let go of it.
        result = WaitForSingleObject(mutex, 1000);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_OBJECT_0));
}

} // namespace
