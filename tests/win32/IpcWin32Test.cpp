#include <gtest/gtest.h>
#include <windows.h>

#include <ddeml.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/IPCServer.h"
#include "app/SharedMemory.h"
#include "platform/SharedArea.h"
#include "platform/win32/DdeServer.h"
#include "platform/win32/Win32GuiPump.h"
#include "platform/win32/Win32SharedArea.h"

namespace {

std::string uniqueName(const char* base)
{
    return std::string(base) + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}

TEST(Win32SharedAreaTest, KernelObjectsAreSharedByNameAndFailuresCarryTheErrorCode)
{
    installWin32SharedAreaProvider();
    const std::string name = uniqueName("HudTestArea");

    SharedAreaFailure failure;
    EXPECT_FALSE(sharedAreaProvider().open(name, 4096, false, failure));
    EXPECT_EQ(failure.step, SharedAreaFailure::Step::Mapping);
    EXPECT_EQ(failure.errorCode, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));

    SharedMemory writer;
    ASSERT_TRUE(writer.open(name, 4096, true));
    SharedMemory reader;
    ASSERT_TRUE(reader.open(name, 4096, false));
    ASSERT_TRUE(writer.write(ByteBuffer(std::string("A\r\nB"))));
    EXPECT_FALSE(reader.isEmpty());
    EXPECT_EQ(reader.readAndClear().toString(true), "A\r\nB");
    EXPECT_TRUE(writer.isEmpty());

    // A mapping smaller than asked for is refused instead of overrun.
    SharedMemory larger;
    EXPECT_FALSE(larger.open(name, 1 << 20, false));
}

TEST(Win32SharedAreaTest, AMutexLeftByADeadOwnerCountsAsTakenAndIsReleased)
{
    installWin32SharedAreaProvider();
    const std::string name = uniqueName("HudTestAbandon");
    SharedMemory memory;
    ASSERT_TRUE(memory.open(name, 4096, true));
    std::thread owner([&] {
        HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, (name + "_mutex").c_str());
        WaitForSingleObject(mutex, INFINITE);
        CloseHandle(mutex); // the thread ends owning it: the mutex is abandoned
    });
    owner.join();
    ASSERT_TRUE(memory.write(ByteBuffer(std::string("after"))));
    EXPECT_EQ(memory.readAndClear().toString(true), "after");

    // Released again: another thread gets it at once.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread other([&] {
        HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, (name + "_mutex").c_str());
        result = WaitForSingleObject(mutex, 1000);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_OBJECT_0));
}

HDDEDATA CALLBACK clientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

TEST(DdeServerTest, TheConversationMarksPresenceAndCarriesNothing)
{
    installWin32SharedAreaProvider();
    installWin32GuiPump();
    IPCServer server([](const std::string&, bool&, bool&) {}, [] { return 0; });
    server.setConnectionTimingForTesting({0, 1, 0});
    static std::atomic<uint32_t> partner{0};
    DdeServer dde(server);
    dde.setPartnerListener([](uint32_t id) { partner = id; });
    const std::string service = uniqueName("HudTestService");
    ASSERT_TRUE(dde.start(service));

    DWORD client = 0;
    ASSERT_EQ(DdeInitializeA(&client, &clientCallback, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ serviceName = DdeCreateStringHandleA(client, service.c_str(), CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(client, "any topic at all", CP_WINANSI);
    HSZ item = DdeCreateStringHandleA(client, "item", CP_WINANSI);

    HCONV first = DdeConnect(client, serviceName, topic, nullptr);
    ASSERT_TRUE(first);
    EXPECT_TRUE(server.isThreadRunning());
    auto connection = server.connection();
    EXPECT_TRUE(connection);
    EXPECT_EQ(partner.load(), GetCurrentProcessId());

    DWORD result = 0;
    char command[] = "GSKH:Close";
    EXPECT_TRUE(DdeClientTransaction(reinterpret_cast<BYTE*>(command), sizeof command, first, nullptr, 0, XTYP_EXECUTE,
                                     5000, &result));
    EXPECT_TRUE(result & DDE_FACK) << "executes are acknowledged";
    EXPECT_FALSE(server.isClosing()) << "and have no effect";
    EXPECT_FALSE(DdeClientTransaction(nullptr, 0, first, item, CF_TEXT, XTYP_REQUEST, 5000, &result));
    char data[] = "x";
    EXPECT_FALSE(DdeClientTransaction(reinterpret_cast<BYTE*>(data), sizeof data, first, item, CF_TEXT, XTYP_POKE, 5000,
                                      &result));
    EXPECT_TRUE(DdeClientTransaction(nullptr, 0, first, item, CF_TEXT, XTYP_ADVSTART, 5000, &result));

    HCONV second = DdeConnect(client, serviceName, topic, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(server.connection(), connection) << "one connection, one command thread";

    DdeDisconnect(first);
    // The server learns of the end through a posted message.
    MSG message;
    for (int i = 0; i < 200 && !server.isClosing(); ++i) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(5);
    }
    EXPECT_TRUE(server.isClosing());
    EXPECT_FALSE(server.isThreadRunning());
    EXPECT_EQ(partner.load(), 0u);

    DdeDisconnect(second);
    DdeFreeStringHandle(client, serviceName);
    DdeFreeStringHandle(client, topic);
    DdeFreeStringHandle(client, item);
    DdeUninitialize(client);
    dde.stop();
}

} // namespace
