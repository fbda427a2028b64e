// The hostile side of the client: raw bytes, exactly full batches without pause,
// a conversation dropped mid-batch, a mutex abandoned by a dying holder, and the
// server's resource counts that tests watch while all that goes on.
#include "HudClient.h"

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Hostile.h"
#include "core/Format.h"

// Looks at the area before the clock, so an area that is already empty succeeds even with a
// timeout of 0.
bool HudClient::waitForEmptyArea(int timeoutMs)
{
    const double deadline = elapsedMs() + timeoutMs;
    while (!clientAreaEmpty()) {
        if (elapsedMs() >= deadline) {
            error("the server does not take commands");
            return false;
        }
        pump();
        Sleep(1);
    }
    return true;
}

// Sends a file unparsed, cut only by the size of the area, so a cut may fall in the middle of a
// command. With an area of 1000 bytes, 2500 bytes go as 1000, 1000 and 500. An empty file sends
// nothing and succeeds; after a failure the earlier pieces stay sent.
bool HudClient::sendRaw(const std::string& path, int timeoutMs)
{
    if (!options_.createArea) {
        error("!send-raw needs the client area");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error("cannot read " + path);
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t piece = gshud_area_size();
    int pieces = 0;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // The area holds one piece at a time, so each waits until the one before has been taken.
        if (!waitForEmptyArea(timeoutMs))
            return false;
        const size_t length = bytes.size() - at < piece ? bytes.size() - at : piece;
        if (!writeRaw(std::string(bytes.data() + at, length), 0))
            return false;
        ++pieces;
    }
    info(formatText("sent %d raw bytes in %d piece(s)", static_cast<int>(bytes.size()), pieces));
    return true;
}

namespace {

std::string withSequence(const std::string& unit, long sequence)
{
    std::string text = unit;
    const std::string number = std::to_string(sequence);
    // The search goes on behind the inserted number, so each marker is replaced once:
    // "a{seq}b{seq}" with 12 becomes "a12b12".
    for (size_t at = text.find("{seq}"); at != std::string::npos; at = text.find("{seq}", at + number.size()))
        text.replace(at, 5, number);
    return text;
}

} // namespace

bool HudClient::flood(int ms, const std::string& unit)
{
    if (!options_.createArea) {
        error("!flood needs the client area");
        return false;
    }
    // "GSKH:Base" with a zero of any length changes nothing; it pads each batch to the last byte.
    const std::string padHead = "GSKH:Base\t0";
    const size_t size = gshud_area_size();
    long sequence = 0;
    int batches = 0;
    const double until = elapsedMs() + ms;
    while (elapsedMs() < until) {
        if (!clientAreaEmpty()) {
            pump();
            Sleep(1);
            continue;
        }
        std::string batch;
        batch.reserve(size);
        for (;;) {
            // The number is used up only when the unit fits, so the sequence runs from 1 without
            // gaps across batches, and a unit that did not fit opens the next batch with the same
            // number.
            const std::string next = withSequence(unit, sequence + 1) + "\r\n";
            // Keeps 13 bytes free for the padding line: 11 of padHead and 2 of the line end. A
            // unit too long for the area is never added, and the batches are then padding alone.
            if (batch.size() + next.size() + padHead.size() + 2 > size)
                break;
            batch += next;
            ++sequence;
        }
        // With an area of 100 bytes and 80 bytes of units, 100 - 80 - 11 - 2 gives 7 more zeros,
        // and the batch ends exactly at byte 100.
        batch += padHead + std::string(size - batch.size() - padHead.size() - 2, '0') + "\r\n";
        if (!writeRaw(batch, 0))
            return false;
        ++batches;
        pump();
    }
    info(formatText("flood batches=%d units=%ld", batches, sequence));
    // The last batch may still lie in the area, so success also means that it was taken.
    return waitForEmptyArea(60000);
}

void HudClient::dropConversation()
{
    if (!isConnected())
        return;
    gshud_disconnect(client_);
    conversationSeen_ = false;
    info("dropped the conversation");
}

namespace {

// The handles of one process in the system's handle list (information class 16).
DWORD countHandlesInSystemList(DWORD processId)
{
    // Entries are read in place from the returned buffer, so the order and width of the fields
    // matter: one entry takes 16 bytes in a 32-bit build and 24, with padding, in a 64-bit one.
    struct Entry {
        ULONG ownerProcessId;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return 0;
    std::vector<uint8_t> buffer(1 << 20);
    ULONG needed = 0;
    LONG status;
    // This status says the buffer is too short for the list. It doubles from 1 MB up to 64 MB; if
    // that is still too short, the function returns 0.
    while ((status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
               static_cast<LONG>(0xC0000004) && buffer.size() < (64u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return 0;
    ULONG count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    // The count is 4 bytes long, but the entries start at pointer alignment: offset 8 in a 64-bit
    // build, 4 in a 32-bit one.
    const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
    DWORD owned = 0;
    // The size test ends the loop at the last entry that lies wholly in the buffer, whatever the
    // count says.
    for (ULONG i = 0; i < count && sizeof(ULONG_PTR) + (i + 1) * sizeof(Entry) <= buffer.size(); ++i)
        owned += entries[i].ownerProcessId == processId;
    return owned;
}

} // namespace

bool HudClient::printResources()
{
    HANDLE serverProcess_ = serverProcess();
    if (!serverProcess_) {
        error("!resources needs a server started with --start");
        return false;
    }
    // GetGuiResources returns 0 for a failure as well as for no objects. Clearing the error first,
    // and reading it before the next call can change it, lets countsKnown tell the two apart.
    SetLastError(0);
    const DWORD gdi = GetGuiResources(serverProcess_, GR_GDIOBJECTS);
    const DWORD gdiError = GetLastError();
    const DWORD user = GetGuiResources(serverProcess_, GR_USEROBJECTS);
    DWORD handles = 0;
    // A failed query is reported but does not end the command; a count of 0 leads to the handle
    // list below.
    if (!GetProcessHandleCount(serverProcess_, &handles))
        error(formatText("GetProcessHandleCount failed (error %lu)", GetLastError()));
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(serverProcess_, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        error(formatText("GetProcessMemoryInfo failed (error %lu)", GetLastError()));
    // Wine counts neither for another process; it keeps the system's handle list, and
    // its page-file usage is the process's anonymous (private) memory.
    if (handles == 0)
        handles = countHandlesInSystemList(GetProcessId(serverProcess_));
    const SIZE_T privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
    // Where the counts are not kept (Wine answers 0 and "not implemented"), say so rather than print 0.
    const bool countsKnown = !(gdi == 0 && gdiError == ERROR_CALL_NOT_IMPLEMENTED);
    info(formatText("resources gdi=%s user=%s handles=%lu private=%llu working=%llu windows=%d",
                    countsKnown ? std::to_string(gdi).c_str() : "n/a",
                    countsKnown ? std::to_string(user).c_str() : "n/a", handles,
                    static_cast<unsigned long long>(privateBytes),
                    static_cast<unsigned long long>(memory.WorkingSetSize), countServerWindows()));
    return true;
}

namespace {

// Carries the process id in and the tally out through the single LPARAM that EnumWindows passes
// on.
struct WindowCount {
    DWORD processId;
    int windows;
};

// A named callback: the 32-bit build needs the system's calling convention, which a lambda lacks.
BOOL CALLBACK countWindowOfProcess(HWND window, LPARAM data)
{
    auto* counting = reinterpret_cast<WindowCount*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    counting->windows += owner == counting->processId;
    return TRUE;
}

} // namespace

// EnumWindows goes through top-level windows, hidden ones too, so child windows are not in the
// count.
int HudClient::countServerWindows() const
{
    WindowCount count{GetProcessId(serverProcess()), 0};
    EnumWindows(countWindowOfProcess, reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

// Returns only on failure, 2 or 3; otherwise the process ends here with code 0. Any area but
// "server" means the client's mutex.
int abandonAreaMutex(const std::string& area, int holdMs)
{
    const std::string name =
        std::string(area == "server" ? "GlimmerstackHudServer" : "GlimmerstackHudClient") + "_mutex";
    HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    if (!mutex) {
        HudClient::error(formatText("cannot open the mutex %s (error %lu)", name.c_str(), GetLastError()));
        return 2;
    }
    // A mutex abandoned by an earlier run is taken as well: the wait then gives WAIT_ABANDONED,
    // which makes this thread the owner all the same.
    if (WaitForSingleObject(mutex, 10000) == WAIT_TIMEOUT) {
        HudClient::error("the mutex " + name + " stayed taken for 10 s");
        return 3;
    }
    std::printf("holding %s\n", name.c_str());
    // Output to a pipe is buffered, so without the flush a waiting reader would not see the line
    // while the mutex is held.
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(holdMs));
    std::printf("dying with %s held\n", name.c_str());
    std::fflush(stdout);
    // No ReleaseMutex: the process ends owning the mutex, which leaves it abandoned.
    ExitProcess(0);
}
