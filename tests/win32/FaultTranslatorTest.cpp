#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Exception.h"
#include "core/FaultTranslator.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/ThreadIdentity.h"

namespace {

volatile int* volatile nullPointer = nullptr;
volatile int zero = 0;
volatile int sink = 0;

__attribute__((noinline)) int readThroughNull() { return *nullPointer; }
__attribute__((noinline)) int divideBy(int divisor) { return 100 / divisor; }
__attribute__((noinline)) int hitBreakpoint()
{
    asm volatile("int3");
    return zero;
}

// A fault the translator declines would end this program. The fallback handler,
// called after the translator, catches such faults on one chosen thread and
// sends that thread back into attempt(), like a longjmp. The way back is a jump
// buffer that attempt() set itself, never a context captured with
// RtlCaptureContext: on i386 that takes the frame of its caller's caller through
// the frame-pointer chain, which optimised code without frame pointers does not
// keep, so resuming to it lands somewhere unrelated.
std::atomic<DWORD> declineWatchedThread{0};
volatile DWORD declinedCode = 0;
void* resumePoint[5];

[[noreturn]] __attribute__((noinline)) void resumeInAttempt()
{
    __builtin_longjmp(resumePoint, 1);
}

LONG CALLBACK catchDeclined(EXCEPTION_POINTERS* pointers)
{
    if (declineWatchedThread.load() != GetCurrentThreadId())
        return EXCEPTION_CONTINUE_SEARCH;
    declineWatchedThread = 0;
    declinedCode = pointers->ExceptionRecord->ExceptionCode;
    // The thread goes on in resumeInAttempt on its own stack, below where it
    // faulted, aligned as a call would leave it; the jump restores the rest.
    CONTEXT* context = pointers->ContextRecord;
#ifdef _WIN64
    context->Rsp = (context->Rsp & ~DWORD64{15}) - sizeof(DWORD64);
    context->Rip = reinterpret_cast<DWORD64>(&resumeInAttempt);
#else
    context->Esp = (context->Esp & ~DWORD{15}) - sizeof(DWORD);
    context->Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&resumeInAttempt));
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

struct Outcome {
    bool translated = false;
    DWORD declinedCode = 0;
};

// Runs fault on the calling thread: translated into an Exception, or declined
// by the translator and caught by the fallback handler.
__attribute__((noinline)) Outcome attempt(int (*fault)())
{
    static thread_local volatile bool translated;
    translated = false;
    declinedCode = 0;
    if (__builtin_setjmp(resumePoint) == 0) {
        declineWatchedThread = GetCurrentThreadId();
        try {
            sink = fault();
        } catch (const Exception&) {
            translated = true;
        }
        declineWatchedThread = 0;
    }
    Outcome outcome;
    outcome.translated = translated;
    outcome.declinedCode = declinedCode;
    return outcome;
}

enum class Fault { InlineRead, InlineWrite, CalleeRead, DivideByZero };

struct Guard {
    bool& ran;
    ~Guard() { ran = true; }
};

// The text of the Exception the fault became, with whether the guard's destructor ran.
std::string faultAndCatch(Fault fault, bool& guardRan)
{
    guardRan = false;
    try {
        Guard guard{guardRan};
        switch (fault) {
        case Fault::InlineRead: sink = *nullPointer; break;
        case Fault::InlineWrite: *nullPointer = 1; break;
        case Fault::CalleeRead: sink = readThroughNull(); break;
        case Fault::DivideByZero: sink = divideBy(zero); break;
        }
    } catch (const Exception& e) {
        return e.message();
    }
    return "no exception";
}

std::vector<std::string> readLines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the log ends in a partial line";
    return lines;
}

uint32_t addressIn(const std::string& message)
{
    const size_t at = message.rfind("Address: 0x");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(message.substr(at + 11), nullptr, 16));
}

// Time stamp, thread tag, category, message: exactly one log line of the fault.
void expectLogLine(const std::string& line, const std::string& tag, const std::string& message)
{
    static const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}: )");
    ASSERT_GE(line.size(), 25u) << line;
    EXPECT_TRUE(std::regex_match(line.substr(0, 25), stamp)) << line;
    EXPECT_EQ(line.substr(25), "[" + tag + "][Win32 Exception (Error)] " + message);
}

class FaultTranslator : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool fallbackInstalled = AddVectoredExceptionHandler(0, catchDeclined) != nullptr;
        ASSERT_TRUE(fallbackInstalled);
        resetLogForTesting();
        directory_ = std::filesystem::temp_directory_path() /
                     formatText("hud-fault-%lu-%s", GetCurrentProcessId(),
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        logPath_ = directory_ / "GlimmerstackHud.log";
        setLogFile(logPath_.string());
        installExceptionTranslator();
    }

    void TearDown() override
    {
        declineWatchedThread = 0;
        resetLogForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // The log's lines after the build-date line that setLogFile wrote.
    std::vector<std::string> faultLines()
    {
        std::vector<std::string> lines = readLines(logPath_);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }

    std::filesystem::path directory_;
    std::filesystem::path logPath_;
};

TEST_F(FaultTranslator, FaultsBecomeExceptionsWithTheirDescriptionAndOneLogLine)
{
    struct Case {
        const char* name;
        Fault fault;
        const char* description;
    };
    const Case cases[] = {
        {"null read inline", Fault::InlineRead, "Access violation (0)"},
        {"null write inline", Fault::InlineWrite, "Access violation (1)"},
        {"null read in a callee", Fault::CalleeRead, "Access violation (0)"},
        {"integer division by zero in a callee", Fault::DivideByZero, "Integer: Divide by zero"},
    };
    const std::regex form(R"((.*) \(Flags: 0; Address: 0x[0-9a-f]{8}\))");
    std::vector<std::string> messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool guardRan = false;
        const std::string message = faultAndCatch(c.fault, guardRan);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(message, parts, form)) << message;
        EXPECT_EQ(parts[1].str(), c.description);
        EXPECT_TRUE(guardRan) << "destructors between the fault and the catch must run";
        messages.push_back(message);
    }

    // The address is the faulting instruction's own.
    const auto inside = [](const std::string& message, const void* function) {
        const uint32_t address = addressIn(message);
        const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
        return address >= start && address < start + 64;
    };
    EXPECT_TRUE(inside(messages[2], reinterpret_cast<const void*>(&readThroughNull))) << messages[2];
    EXPECT_TRUE(inside(messages[3], reinterpret_cast<const void*>(&divideBy))) << messages[3];

    const std::vector<std::string> lines = faultLines();
    ASSERT_EQ(lines.size(), messages.size());
    for (size_t i = 0; i < lines.size(); ++i)
        expectLogLine(lines[i], "Hud Main", messages[i]);
}

TEST_F(FaultTranslator, WorksOnEveryThreadThatInstalledIt)
{
    std::string message;
    bool guardRan = false;
    uint32_t threadId = 0;
    std::thread worker([&] {
        installExceptionTranslator();
        threadId = ThreadIdentity::currentId();
        message = faultAndCatch(Fault::CalleeRead, guardRan);
    });
    worker.join();
    EXPECT_TRUE(message.rfind("Access violation (0) (Flags: 0; Address: 0x", 0) == 0) << message;
    EXPECT_TRUE(guardRan);

    // The main thread's translator still works after the worker has gone.
    bool mainGuardRan = false;
    const std::string mainMessage = faultAndCatch(Fault::DivideByZero, mainGuardRan);
    EXPECT_TRUE(mainMessage.rfind("Integer: Divide by zero (Flags: 0; Address: 0x", 0) == 0) << mainMessage;

    const std::vector<std::string> lines = faultLines();
    ASSERT_EQ(lines.size(), 2u);
    expectLogLine(lines[0], formatText("%08d", static_cast<int>(threadId)), message);
    expectLogLine(lines[1], "Hud Main", mainMessage);
}

TEST_F(FaultTranslator, ManyFaultsInARow)
{
    constexpr int faults = 1000;
    int caught = 0;
    for (int i = 0; i < faults; ++i) {
        try {
            sink = i % 2 ? readThroughNull() : divideBy(zero);
        } catch (const Exception&) {
            ++caught;
        }
    }
    EXPECT_EQ(caught, faults);
    EXPECT_EQ(faultLines().size(), static_cast<size_t>(faults));
}

TEST_F(FaultTranslator, DeclinesThreadsWithoutItAndCodesItDoesNotTranslate)
{
    Outcome unarmed;
    std::thread bare([&] { unarmed = attempt(readThroughNull); });
    bare.join();
    EXPECT_FALSE(unarmed.translated);
    EXPECT_EQ(unarmed.declinedCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

    const Outcome breakpoint = attempt(hitBreakpoint);
    EXPECT_FALSE(breakpoint.translated);
    EXPECT_EQ(breakpoint.declinedCode, static_cast<DWORD>(EXCEPTION_BREAKPOINT));

    EXPECT_TRUE(faultLines().empty());
}

} // namespace
