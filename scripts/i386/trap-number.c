/* Loaded (LD_PRELOAD) into the 32-bit Wine when it runs under QEMU's user-mode
 * emulator: puts back the trap number that the emulator leaves out of a signal's
 * machine context.
 *
 * A real kernel stores the CPU's exception vector in uc_mcontext.gregs[REG_TRAPNO];
 * QEMU stores -1. The 32-bit Wine chooses the Windows exception code from that
 * number, so without this an access violation reaches the program as an illegal
 * instruction and an integer division by zero as a floating-point fault, and the
 * program's fault translator describes every fault wrongly.
 *
 * Every handler installed for the fault signals is called through fill_in(), which
 * derives the vector from the signal and its si_code as the kernel would have set
 * it, only when the emulator left -1 there. Everything else passes through.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stddef.h>
#include <ucontext.h>

enum {
    VECTOR_DIVIDE_ERROR = 0,
    VECTOR_DEBUG = 1,
    VECTOR_BREAKPOINT = 3,
    VECTOR_OVERFLOW = 4,
    VECTOR_INVALID_OPCODE = 6,
    VECTOR_GENERAL_PROTECTION = 13,
    VECTOR_PAGE_FAULT = 14,
    VECTOR_X87_ERROR = 16,
    VECTOR_ALIGNMENT_CHECK = 17,
    UNKNOWN_VECTOR = -1,
};

typedef void (*info_handler)(int, siginfo_t *, void *);
typedef int (*sigaction_function)(int, const struct sigaction *, struct sigaction *);

static info_handler program_handlers[NSIG];

static int is_fault_signal(int signo)
{
    return signo == SIGSEGV || signo == SIGBUS || signo == SIGILL || signo == SIGFPE || signo == SIGTRAP;
}

static int vector_of(int signo, int code)
{
    switch (signo) {
    case SIGSEGV: /* the kernel reports a general protection fault with SI_KERNEL */
        return code == SI_KERNEL ? VECTOR_GENERAL_PROTECTION : VECTOR_PAGE_FAULT;
    case SIGBUS:
        return code == BUS_ADRALN ? VECTOR_ALIGNMENT_CHECK : VECTOR_GENERAL_PROTECTION;
    case SIGILL:
        return VECTOR_INVALID_OPCODE;
    case SIGTRAP:
        return code == TRAP_TRACE ? VECTOR_DEBUG : VECTOR_BREAKPOINT;
    case SIGFPE:
        if (code == FPE_INTDIV)
            return VECTOR_DIVIDE_ERROR;
        return code == FPE_INTOVF ? VECTOR_OVERFLOW : VECTOR_X87_ERROR;
    default:
        return UNKNOWN_VECTOR;
    }
}

static void fill_in(int signo, siginfo_t *info, void *context)
{
    ucontext_t *machine = context;
    if (machine && machine->uc_mcontext.gregs[REG_TRAPNO] == UNKNOWN_VECTOR)
        machine->uc_mcontext.gregs[REG_TRAPNO] = vector_of(signo, info ? info->si_code : 0);
    program_handlers[signo](signo, info, context);
}

int sigaction(int signo, const struct sigaction *action, struct sigaction *previous)
{
    static sigaction_function system_sigaction;
    if (!system_sigaction)
        system_sigaction = (sigaction_function)dlsym(RTLD_NEXT, "sigaction");

    const int ours = signo > 0 && signo < NSIG && is_fault_signal(signo);
    const info_handler replaced = ours ? program_handlers[signo] : NULL;
    int result;
    if (ours && action && (action->sa_flags & SA_SIGINFO) && action->sa_sigaction) {
        struct sigaction wrapped = *action;
        wrapped.sa_sigaction = fill_in;
        program_handlers[signo] = action->sa_sigaction;
        result = system_sigaction(signo, &wrapped, previous);
        if (result != 0)
            program_handlers[signo] = replaced;
    } else {
        result = system_sigaction(signo, action, previous);
    }
    /* The program asking for its handler gets its own, never fill_in. */
    if (result == 0 && ours && previous && (previous->sa_flags & SA_SIGINFO) && previous->sa_sigaction == fill_in)
        previous->sa_sigaction = replaced;
    return result;
}
