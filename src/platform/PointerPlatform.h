#pragma once

#include "core/Geometry.h"

enum class PointerButton { Left, Right };

// The pointer as the operating system sees it: position, buttons, capture, and
// the conversions between a window's client coordinates and the screen. The
// Win32 layer implements it for real; native tests use FakePointerPlatform.
class PointerPlatform {
public:
    virtual ~PointerPlatform() = default;

    // Screen coordinates.
    virtual Point cursorPosition() = 0;
    virtual bool buttonDown(PointerButton button) = 0;

    // Pointer messages go to this window until the capture is released.
    virtual void setCapture(WindowHandle window) = 0;
    virtual void releaseCapture() = 0;
    // The window that holds the capture in this thread, or 0.
    virtual WindowHandle captureWindow() = 0;

    // The window under a screen point, or 0.
    virtual WindowHandle windowFromPoint(Point screen) = 0;
    virtual Point clientToScreen(WindowHandle window, Point client) = 0;
    virtual Point screenToClient(WindowHandle window, Point screen) = 0;

    // The height of the system's standard arrow cursor.
    virtual int cursorHeight() = 0;
    // While on, a left press anywhere outside window closes it (a popup goes
    // away when the player clicks elsewhere). Off for a window no longer watched
    // leaves a newer one watched. GUI thread.
    virtual void closeOnClickOutside(WindowHandle window, bool on) = 0;
};

// The installed platform bundle's pointer service; throws when none is installed.
PointerPlatform& pointerPlatform();
