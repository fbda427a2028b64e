/*
 * Checks the text that describeStructuredException builds from an exception code, an information
 * word, flags and an address. One table covers the description for each code with flags and
 * address held constant, and a second test varies those two.
 */
#include <gtest/gtest.h>

#include "core/FaultTranslator.h"

namespace {

TEST(FaultTranslator, DescribesEveryCode)
{
    struct Case {
        uint32_t code;
        uint32_t information;
        const char* description;
    };
    // The information word appears in parentheses for access violations only. Codes without a
    // description are printed as signed 32-bit decimals: 0xE06D7363 is 3765269347, and subtracting
    // 4294967296 gives -529697949.
    const Case cases[] = {
        {0xC0000005, 0, "Access violation (0)"},
        {0xC0000005, 1, "Access violation (1)"},
        {0xC0000005, 8, "Access violation (8)"},
        {0x80000002, 0, "Datatype misalignment"},
        {0x80000003, 0, "Breakpoint was encountered"},
        {0x80000004, 0, "Single step"},
        {0xC0000006, 0, "Page error"},
        {0xC000001D, 0, "Illegal instruction"},
        {0xC0000025, 0, "Noncontinuable exception"},
        {0xC0000026, 0, "Invalid disposition"},
        {0xC000008C, 0, "Array bounds exceeded"},
        {0xC000008D, 0, "Float: Denormal operand"},
        {0xC000008E, 0, "Float: Divide by zero"},
        {0xC000008F, 0, "Float: Inexact result"},
        {0xC0000090, 0, "Float: Invalid operation"},
        {0xC0000091, 0, "Float: Overflow"},
        {0xC0000092, 0, "Float: Stack check"},
        {0xC0000093, 0, "Float: Underflow"},
        {0xC0000094, 1, "Integer: Divide by zero"},  // the information word only matters for access violations
        {0xC0000095, 0, "Integer: Overflow"},
        {0xC0000096, 0, "Private Instruction"},
        {0xC00000FD, 0, "Stack overflow"},
        {0xE06D7363, 0, "Unknown exception code: -529697949"},  // the code as a signed number
        {0x00000001, 0, "Unknown exception code: 1"},
    };
    for (const Case& c : cases) {
        // Flags and address are the same in each case, so the expected ending is fixed. The code
        // is shown in hex on failure to identify the case.
        EXPECT_EQ(describeStructuredException(c.code, c.information, 0, 0x00401a2c),
                  std::string(c.description) + " (Flags: 0; Address: 0x00401a2c)")
            << std::hex << c.code;
    }
}

TEST(FaultTranslator, FormatsFlagsAndAddress)
{
    // The address is padded to eight lowercase hex digits, so 0x1234 becomes 0x00001234. The
    // largest 32-bit value must not turn negative.
    EXPECT_EQ(describeStructuredException(0xC0000094, 0, 1, 0x1234), "Integer: Divide by zero (Flags: 1; Address: 0x00001234)");
    EXPECT_EQ(describeStructuredException(0xC0000005, 0, 0, 0xFFFFFFFF), "Access violation (0) (Flags: 0; Address: 0xffffffff)");
}

} // namespace
