/*
 * Draws into an off-screen canvas and copies the result to the window, giving up at the first step
 * that fails.
 */
#include "platform/win32/Win32WindowPaint.h"

#include "core/Format.h"
#include "core/Log.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/GdiObjects.h"

namespace {
// Call it straight after the failed call, before another one changes the last error.
void logFailure(const char* call)
{
    writeLog("WindowPaint (Error)", formatText("Unable to %s (GetLastError: %d)", call, static_cast<int>(GetLastError())));
}
} // namespace

void paintWindowBuffered(HWND window, Size size, const std::function<void(Canvas&)>& paint)
{
    if (size.width <= 0 || size.height <= 0)
        return;
    GdiCanvas canvas(size.width, size.height);
    if (!canvas.isValid()) {
        logFailure("CreateDIBSection");
        return;
    }
    // The window's device context is fetched after painting, so it is not held while the callback
    // runs.
    paint(canvas);
    WindowDc target(window);
    if (!target) {
        logFailure("GetDC");
        return;
    }
    if (!BitBlt(target.get(), 0, 0, size.width, size.height, canvas.dc(), 0, 0, SRCCOPY))
        logFailure("BitBlt");
}
