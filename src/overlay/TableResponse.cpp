/*
 * Two checks on a table whose only output is the log. check() remembers its last answer and writes
 * when it flips, while noteTableIntegrity() keeps no state, so a second call would log again.
 */
#include "overlay/TableResponse.h"

#include "core/Format.h"
#include "core/Log.h"
#include "platform/OverlayPlatform.h"
#include "platform/ProcessControl.h"

namespace {
constexpr const char* kLogCategory = "WindowUpdaterServer";
} // namespace

void TableResponse::check(OverlayPlatform& platform, WindowHandle table, uint32_t now, uint32_t hud)
{
    // asked_ lets the first call through at any tick count. After a question at 3500, a call at
    // 5000 returns here and one at 5500 asks again; the unsigned difference also holds across a
    // wrap.
    if (asked_ && now - askedAt_ < checkMs)
        return;
    asked_ = true;
    askedAt_ = now;
    const bool hung = platform.isHungWindow(table);
    // hung_ starts false, so a table that answers from the start logs nothing.
    if (hung == hung_)
        return;
    hung_ = hung;
    writeLog(kLogCategory,
             formatText(hung ? "[0x%08x] Table window 0x%08x is not responding; its cover goes on without it."
                             : "[0x%08x] Table window 0x%08x is responding again.",
                        hud, static_cast<unsigned>(table)));
}

void noteTableIntegrity(ProcessControl* control, uint32_t tableProcessId, WindowHandle table, uint32_t hud)
{
    if (!control || tableProcessId == 0)
        return;
    // Each level is read once per cover; a failed read is logged by the platform and not retried.
    uint32_t own = 0;
    uint32_t theirs = 0;
    if (!control->ownIntegrityLevel(own) || !control->processIntegrityLevel(tableProcessId, theirs))
        return;
    // Equal levels are no obstacle: only a table strictly above the HUD is logged.
    if (theirs <= own)
        return;
    writeLog(kLogCategory,
             formatText("[0x%08x] Table window 0x%08x belongs to process %u at integrity level %s (0x%04x), above "
                        "the HUD's %s (0x%04x): the HUD's messages and pointer hooks cannot reach it; the cover goes "
                        "on drawing.",
                        hud, static_cast<unsigned>(table), static_cast<unsigned>(tableProcessId),
                        integrityLevelName(theirs), theirs, integrityLevelName(own), own));
}
