/*
 * Turns the numbers of a Win32 structured exception into one line of text for people to read. A
 * table supplies the fixed descriptions, while access violations and codes missing from it get
 * text built around a number.
 */
#include "core/FaultTranslator.h"

#include "core/Format.h"

namespace {

// Null means the table has no entry. The texts are literals, so the pointer stays valid.
const char* describeCode(uint32_t code)
{
    switch (code) {
    case 0x80000002: return "Datatype misalignment";
    case 0x80000003: return "Breakpoint was encountered";
    case 0x80000004: return "Single step";
    case 0xC0000006: return "Page error";
    case 0xC000001D: return "Illegal instruction";
    case 0xC0000025: return "Noncontinuable exception";
    case 0xC0000026: return "Invalid disposition";
    case 0xC000008C: return "Array bounds exceeded";
    case 0xC000008D: return "Float: Denormal operand";
    case 0xC000008E: return "Float: Divide by zero";
    case 0xC000008F: return "Float: Inexact result";
    case 0xC0000090: return "Float: Invalid operation";
    case 0xC0000091: return "Float: Overflow";
    case 0xC0000092: return "Float: Stack check";
    case 0xC0000093: return "Float: Underflow";
    case 0xC0000094: return "Integer: Divide by zero";
    case 0xC0000095: return "Integer: Overflow";
    case 0xC0000096: return "Private Instruction";
    case 0xC00000FD: return "Stack overflow";
    default: return nullptr;
    }
}

} // namespace

std::string describeStructuredException(uint32_t code, uint32_t firstInformation, uint32_t flags, uint32_t address)
{
    const char* known = describeCode(code);
    // Access violation is tested first, as the table lacks it and it would otherwise be called
    // unknown. Unknown codes print as signed numbers: 0xC0000001 appears as -1073741823.
    const std::string description =
        code == 0xC0000005 ? formatText("Access violation (%d)", static_cast<int32_t>(firstInformation))
        : known            ? std::string(known)
                           : formatText("Unknown exception code: %d", static_cast<int32_t>(code));
    // Code 0xC0000094 with flags 0 and address 0x401000 gives "Integer: Divide by zero (Flags: 0;
    // Address: 0x00401000)".
    return formatText("%s (Flags: %d; Address: 0x%08x)", description.c_str(), static_cast<int32_t>(flags),
                      static_cast<unsigned>(address));
}
