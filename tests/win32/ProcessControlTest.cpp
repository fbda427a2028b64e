/*
 * Checks the Windows process control on live processes, with the test's own process as the
 * subject. The fixture installs the implementation as the platform's, remembers the process's
 * affinity mask and puts it back after each test, so a test may narrow the mask. One test narrows
 * it in two ways and reads the result from the system; the other uses an id that names no process
 * and expects false, not an exception.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/Platform.h"
#include "platform/ProcessControl.h"
#include "platform/win32/Win32ProcessControl.h"

namespace {

uint64_t keepMask(uint64_t mask) { return mask; }

class Win32ProcessControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPlatform({.processes = &win32ProcessControl()});
        control_ = processControl();
        ASSERT_NE(control_, nullptr);
        DWORD_PTR system = 0;
        ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &ownMask_, &system));
    }

    void TearDown() override
    {
        // The mask belongs to the whole process, so without this the tests that run later would
        // stay on one processor.
        SetProcessAffinityMask(GetCurrentProcess(), ownMask_);
        installPlatform({});
    }

    ProcessControl* control_ = nullptr;
    DWORD_PTR ownMask_ = 0;
};

} // namespace

TEST_F(Win32ProcessControlTest, ReadsAndSetsAffinityOfARealProcess)
{
    EXPECT_GE(control_->processorCount(), 1);
    const uint32_t self = GetCurrentProcessId();
    EXPECT_TRUE(control_->changeProcessAffinity(self, keepMask));
    EXPECT_TRUE(control_->setOwnAffinity(1));
    DWORD_PTR mask = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &mask, &system));
    EXPECT_EQ(mask, 1u);
    // Restores the full mask first; otherwise it would still be 1 and the last check would pass
    // even if the callback's result were dropped.
    EXPECT_TRUE(control_->setProcessAffinity(self, ownMask_));
    EXPECT_TRUE(control_->changeProcessAffinity(self, [](uint64_t) -> uint64_t { return 1; }));
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &mask, &system));
    EXPECT_EQ(mask, 1u);
}

TEST_F(Win32ProcessControlTest, MissingProcessFailsWithoutThrowing)
{
    // Process ids are multiples of four, so this one never names a process.
    const uint32_t missing = 0x7FFFFFF3;
    EXPECT_FALSE(control_->changeProcessAffinity(missing, keepMask));
    EXPECT_FALSE(control_->setProcessAffinity(missing, 1));
    EXPECT_NO_THROW(control_->allowSetForegroundWindow(missing));
}
