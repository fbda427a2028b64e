#include "core/FaultTranslator.h"

#include <windows.h>

#include <mutex>

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Log.h"

// A vectored handler cannot throw itself: the unwinder cannot walk back through
// the system's exception dispatcher. Instead it rewrites the faulting thread's
// context so that, once the dispatcher resumes it, the thread "calls"
// hudThrowTranslatedFault from the faulting instruction, and the throw unwinds
// through our own frames like any other. That needs every instruction of our
// code to be allowed to throw (-fnon-call-exceptions), and it only works where
// there is unwind information: faults inside system libraries are left alone.

namespace {

struct FaultRecord {
    uint32_t code = 0;
    uint32_t information = 0;
    uint32_t flags = 0;
    uint32_t address = 0;
};

// MinGW allocates a thread_local on a thread's first use of it. That first use
// happens in installExceptionTranslator, never inside the handler, where the
// fault may have struck inside the allocator itself.
thread_local FaultRecord threadFault;

// Per thread: the address of that thread's FaultRecord once it installed the
// translator, null otherwise. A plain TLS slot reads without allocating.
DWORD armedSlot = TLS_OUT_OF_INDEXES;
HMODULE ownModule = nullptr;

bool isTranslated(DWORD code)
{
    // Faults that leave the thread able to run the throw. Never a stack overflow
    // (no stack left for it), breakpoints or the C++ runtime's own exceptions.
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return true;
    default:
        return false;
    }
}

HMODULE moduleOf(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return module;
}

} // namespace

// Entered as if called from the faulting instruction; the stack the handler
// fakes is only 4-byte aligned on x86, hence the realignment.
extern "C" [[noreturn]] __attribute__((noinline, force_align_arg_pointer, used)) void hudThrowTranslatedFault()
{
    const FaultRecord fault = threadFault;
    const std::string message = describeStructuredException(fault.code, fault.information, fault.flags, fault.address);
    writeLog("Win32 Exception (Error)", message);
    throw Exception(message);
}

#ifdef _WIN64
// On x64 the fault may strike where the stack is not 16-byte aligned (inside a
// leaf function), which the system's exception raising needs. This trampoline
// realigns through a frame pointer that its unwind information describes, so
// the unwinder still walks from it back into the faulting function.
extern "C" void hudFaultTrampoline();
asm(R"(
    .text
    .globl hudFaultTrampoline
    .def hudFaultTrampoline; .scl 2; .type 32; .endef
    .seh_proc hudFaultTrampoline
hudFaultTrampoline:
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    andq $-16, %rsp
    subq $32, %rsp
    call hudThrowTranslatedFault
    int3
    .seh_endproc
)");
#endif

namespace {

LONG CALLBACK translateFault(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (!isTranslated(record->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    // TlsGetValue clears the last error; the code that faulted, or whoever
    // handles the fault after us, may still want it.
    const DWORD lastError = GetLastError();
    auto* fault = static_cast<FaultRecord*>(TlsGetValue(armedSlot));
    if (!fault || moduleOf(record->ExceptionAddress) != ownModule) {
        SetLastError(lastError);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    fault->code = record->ExceptionCode;
    fault->information = record->NumberParameters > 0 ? static_cast<uint32_t>(record->ExceptionInformation[0]) : 0;
    fault->flags = record->ExceptionFlags;
    fault->address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->ExceptionAddress));

    // Push a return address one past the faulting instruction: the unwinder looks
    // up "return address - 1", which lands on the faulting instruction itself, so
    // the try blocks and destructors around it are found.
    CONTEXT* context = pointers->ContextRecord;
#ifdef _WIN64
    context->Rsp -= sizeof(DWORD64);
    *reinterpret_cast<DWORD64*>(context->Rsp) = context->Rip + 1;
    context->Rip = reinterpret_cast<DWORD64>(&hudFaultTrampoline);
#else
    context->Esp -= sizeof(DWORD);
    *reinterpret_cast<DWORD*>(context->Esp) = context->Eip + 1;
    context->Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&hudThrowTranslatedFault));
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

void installExceptionTranslator()
{
    static std::once_flag once;
    std::call_once(once, [] {
        armedSlot = TlsAlloc();
        ownModule = moduleOf(reinterpret_cast<const void*>(&translateFault));
        if (armedSlot != TLS_OUT_OF_INDEXES && ownModule)
            AddVectoredExceptionHandler(1, translateFault);
    });
    if (armedSlot == TLS_OUT_OF_INDEXES || !ownModule) {
        writeLog("Win32 Exception (Error)",
                 formatText("The fault translator could not be installed (%lu)", GetLastError()));
        return;
    }
    threadFault = FaultRecord();
    TlsSetValue(armedSlot, &threadFault);
}
