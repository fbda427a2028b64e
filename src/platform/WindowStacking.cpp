// Every window-position call of the program: the cover, tooltip, popup and menu
// windows are moved, sized, shown and stacked without activating anything and
// without moving any window the program does not own.
#include "platform/OverlayPlatform.h"

#include "core/Format.h"
#include "core/Log.h"

namespace {

constexpr uint32_t kKeepPlace = WindowPosFlag::NoMove | WindowPosFlag::NoSize;

} // namespace

uint32_t OverlayPlatform::positionFlags(uint32_t flags)
{
    flags |= WindowPosFlag::Required;
    if (!isGuiThread())
        flags |= WindowPosFlag::AsyncWindowPos;
    return flags;
}

void OverlayPlatform::positionWindow(const WindowPosition& position)
{
    int lastError = 0;
    if (!setWindowPosition(position, lastError))
        writeLog("WindowUpdaterServer (Error)", formatText("SetWindowPos failed for window 0x%08x (GetLastError: %d)",
                                                           static_cast<unsigned>(position.window), lastError));
}

void OverlayPlatform::showWindow(WindowHandle window, CoverShow how)
{
    const uint32_t shown = how == CoverShow::Hide ? WindowPosFlag::HideWindow : WindowPosFlag::ShowWindow;
    positionWindow({window, 0, {}, positionFlags(kKeepPlace | WindowPosFlag::NoZOrder | shown)});
}

void OverlayPlatform::moveWindow(WindowHandle window, const Rect& bounds)
{
    // The top of the Z-order: a tooltip, popup or menu opens over everything,
    // its owner (the table or the cover) staying where it is.
    positionWindow({window, 0, bounds, positionFlags(0)});
}

void OverlayPlatform::showCoverAboveTable(WindowHandle cover, WindowHandle table)
{
    // Below the window that is above the table is directly above the table;
    // with none, the table tops its band and the cover goes over it.
    const WindowHandle above = windowAbove(table);
    const uint32_t stacking = above == cover ? WindowPosFlag::NoZOrder : 0; // already there
    positionWindow({cover, above, {}, positionFlags(kKeepPlace | stacking | WindowPosFlag::ShowWindow)});
}

void OverlayPlatform::resizeCover(WindowHandle cover, WindowHandle table, Size size, bool keepZOrder)
{
    WindowHandle above = 0;
    uint32_t stacking = WindowPosFlag::NoZOrder;
    if (!keepZOrder) {
        // Raised, but only as far as directly above its own table: over a
        // table stacked above that one the cover would hide the wrong table.
        above = windowAbove(table);
        if (above != cover)
            stacking = 0;
    }
    positionWindow({cover, above, {0, 0, size.width, size.height},
                    positionFlags(WindowPosFlag::NoMove | stacking)});
}
