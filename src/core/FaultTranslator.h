#pragma once

#include <cstdint>
#include <string>

// Hardware faults (access violations, integer division by zero, ...) raised on
// a thread that called installExceptionTranslator arrive at that thread's
// nearest catch as an Exception, after one "Win32 Exception (Error)" log line.
// Threads that never installed it, and faults outside the program's own code,
// crash as they would without it. Where there are no such faults (the native
// build) installing it does nothing.
void installExceptionTranslator();

// The message for a fault: its description, then " (Flags: %d; Address: 0x%08x)".
// firstInformation is only used for access violations (0 read, 1 write, 8 execute).
std::string describeStructuredException(uint32_t code, uint32_t firstInformation, uint32_t flags, uint32_t address);
