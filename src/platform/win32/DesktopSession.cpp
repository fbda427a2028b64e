/*
 * Decides once, from Wine's presence and the session's environment, and keeps that answer for the
 * life of the process.
 */
#include "platform/win32/DesktopSession.h"

#include <windows.h>

namespace {

bool runsUnderWine()
{
    // Wine's ntdll has an export that no Windows has.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool named(const char* variable)
{
    // Room for one character is enough: for a longer value the call returns the size it needs,
    // also above zero.
    char value[2];
    return GetEnvironmentVariableA(variable, value, sizeof value) > 0;
}

} // namespace

bool windowManagerKeepsWindows()
{
    static const bool kept = runsUnderWine() && (named("XDG_CURRENT_DESKTOP") || named("DESKTOP_SESSION"));
    return kept;
}
