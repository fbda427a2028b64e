/*
 * Reads and changes process settings: foreground permission, processor affinity, integrity level
 * and this process's own resource figures. Affinity and integrity calls on another process first
 * open a handle with just the rights they need, through a helper that logs a refusal; calls on
 * this process use its pseudo-handle. Both integrity queries end in the same token reader.
 * Failures come back as false, mostly with a log line naming the call and the process, while a
 * figure that cannot be had is left unset.
 */
#include "platform/win32/Win32ProcessControl.h"

#include <windows.h>

#include <psapi.h>

#include <memory>
#include <vector>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/ProcessControl.h"
#include "platform/win32/CountedHandles.h"

namespace {

using ProcessHandle = KernelHandle;

struct LibraryFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

// Call it straight after the failed call: the last error is read here, and another Win32 call in
// between could replace it.
void logFailure(const char* call, uint32_t processId)
{
    writeLog("ProcessControl (Error)",
             formatText("%s failed for process %u (error %lu)", call, static_cast<unsigned>(processId), GetLastError()));
}

ProcessHandle openLogged(DWORD rights, uint32_t processId)
{
    ProcessHandle handle = openProcess(rights, processId);
    if (!handle)
        logFailure("OpenProcess", processId);
    return handle;
}

// The last sub-authority of the token's mandatory label is its integrity level.
bool tokenIntegrityLevel(HANDLE process, uint32_t processId, uint32_t& level)
{
    const ProcessHandle token = openProcessToken(process, TOKEN_QUERY);
    if (!token) {
        logFailure("OpenProcessToken", processId);
        return false;
    }
    DWORD size = 0;
    // With no buffer this call is expected to fail and only report the size needed, so its result
    // is ignored and a size still at 0 is the sign of trouble.
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) {
        logFailure("GetTokenInformation", processId);
        return false;
    }
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size)) {
        logFailure("GetTokenInformation", processId);
        return false;
    }
    // The SID lies inside the buffer, so the buffer has to stay alive until the level has been
    // read.
    PSID label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR parts = *GetSidSubAuthorityCount(label);
    // With no parts, parts - 1u would wrap round to a huge index. For the medium label S-1-16-8192
    // there is 1 part, index 0 is read and level becomes 8192.
    if (parts == 0)
        return false;
    level = static_cast<uint32_t>(*GetSidSubAuthority(label, parts - 1u));
    return true;
}

class Win32ProcessControl final : public ProcessControl {
public:
    // The function is looked up at run time: a missing library or function gives false with no log
    // line, while a refusal by the system is logged. The library is let go on return, after the
    // log has read the last error.
    bool allowSetForegroundWindow(uint32_t processId) override
    {
        using AllowFunction = BOOL(WINAPI*)(DWORD);
        LibraryHandle user32(LoadLibraryA("user32"));
        if (!user32)
            return false;
        auto allow = reinterpret_cast<AllowFunction>(
            reinterpret_cast<void*>(GetProcAddress(user32.get(), "AllowSetForegroundWindow")));
        if (!allow)
            return false;
        if (!allow(processId)) {
            logFailure("AllowSetForegroundWindow", processId);
            return false;
        }
        return true;
    }

    int processorCount() override
    {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<int>(info.dwNumberOfProcessors);
    }

    // Writes the mask back only if newMask changed it: 15 turned into 15 returns true with no set
    // call, 15 turned into 3 leaves the process on processors 0 and 1. Reading needs the query
    // right and writing the set right, hence both.
    bool changeProcessAffinity(uint32_t processId, uint64_t (*newMask)(uint64_t)) override
    {
        ProcessHandle process = openLogged(PROCESS_QUERY_INFORMATION | PROCESS_SET_INFORMATION, processId);
        if (!process)
            return false;
        DWORD_PTR processMask = 0;
        DWORD_PTR systemMask = 0;
        if (!GetProcessAffinityMask(process.get(), &processMask, &systemMask)) {
            logFailure("GetProcessAffinityMask", processId);
            return false;
        }
        const uint64_t wanted = newMask(processMask);
        if (wanted == processMask)
            return true;
        if (!SetProcessAffinityMask(process.get(), static_cast<DWORD_PTR>(wanted))) {
            logFailure("SetProcessAffinityMask", processId);
            return false;
        }
        return true;
    }

    // Replaces the mask without reading the old one, so the set right alone is enough.
    bool setProcessAffinity(uint32_t processId, uint64_t mask) override
    {
        ProcessHandle process = openLogged(PROCESS_SET_INFORMATION, processId);
        if (!process)
            return false;
        if (!SetProcessAffinityMask(process.get(), static_cast<DWORD_PTR>(mask))) {
            logFailure("SetProcessAffinityMask", processId);
            return false;
        }
        return true;
    }

    bool ownIntegrityLevel(uint32_t& level) override
    {
        // The pseudo-handle of this process needs no closing.
        return tokenIntegrityLevel(GetCurrentProcess(), static_cast<uint32_t>(GetCurrentProcessId()), level);
    }

    bool processIntegrityLevel(uint32_t processId, uint32_t& level) override
    {
        // The limited right is granted even for a process above this one's level.
        ProcessHandle process = openLogged(PROCESS_QUERY_LIMITED_INFORMATION, processId);
        // A failed open skips the token query, and on either failure the caller's level stays as
        // it was.
        return process && tokenIntegrityLevel(process.get(), processId, level);
    }

    bool setOwnAffinity(uint64_t mask) override
    {
        // The pseudo-handle of this process needs no closing.
        if (!SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(mask))) {
            logFailure("SetProcessAffinityMask", static_cast<uint32_t>(GetCurrentProcessId()));
            return false;
        }
        return true;
    }

    ProcessFigures ownFigures() override
    {
        ProcessFigures figures;
        HANDLE self = GetCurrentProcess();
        // A process always holds some GDI and USER objects, handles and
        // private memory of its own: a 0 is a figure the system does not keep
        // (Wine's GetGuiResources is a stub, its handle count and private
        // usage read 0), and it stays unknown.
        if (const DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS))
            figures.gdiObjects = gdi;
        if (const DWORD user = GetGuiResources(self, GR_USEROBJECTS))
            figures.userObjects = user;
        DWORD handles = 0;
        if (GetProcessHandleCount(self, &handles) && handles != 0)
            figures.handles = handles;
        PROCESS_MEMORY_COUNTERS_EX memory{};
        // The size tells the system that the longer EX structure is passed, so that it fills
        // PrivateUsage too.
        memory.cb = sizeof memory;
        if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
            // The commit charge is the private memory too, where the private usage is not kept.
            const SIZE_T privateBytes = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
            if (privateBytes != 0)
                figures.privateBytes = static_cast<int64_t>(privateBytes);
            if (memory.WorkingSetSize != 0)
                figures.workingSet = static_cast<int64_t>(memory.WorkingSetSize);
        }
        return figures;
    }
};

} // namespace

ProcessControl& win32ProcessControl()
{
    static Win32ProcessControl control;
    return control;
}
