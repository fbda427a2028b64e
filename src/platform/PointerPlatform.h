#pragma once

#include <memory>

#include "core/Geometry.h"

enum class PointerButton { Left, Right };

// Tells one thread when the pointer moves or a button changes, so it need not
// poll a pointer at rest. Created, waited on and destroyed by that thread.
class PointerEvents {
public:
    virtual ~PointerEvents() = default;
    // Returns after a pointer event or wake() since the last return, or after timeoutMs.
    virtual void wait(int timeoutMs) = 0;
    // Any thread.
    virtual void wake() = 0;
};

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
    // Pointer events for the calling thread, or null where the system cannot
    // report them (the caller then polls).
    virtual std::unique_ptr<PointerEvents> watchPointerEvents() { return nullptr; }
};

// The installed platform bundle's pointer service; throws when none is installed.
PointerPlatform& pointerPlatform();
