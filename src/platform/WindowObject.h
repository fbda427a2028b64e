#pragma once

#include "core/Geometry.h"
#include "platform/WindowEvent.h"

// The C++ side of a window the program owns (the cover's HUD; tooltip, popup
// and menu windows). A window reaches its object only through WindowObjects:
// the window's link is the object's key, so a message for a window whose
// object is gone finds nothing.
class WindowObject {
public:
    virtual ~WindowObject() = default;

    // One event for one of the object's windows, on the GUI thread, inside the
    // guarded dispatch: an exception is logged under errorCategory() and the
    // window carries on. Return true when the event is consumed and the
    // system's default handling must not run; for Paint that means the object
    // painted the window (the window is then validated). Destroyed is the
    // window's last event; the return value is ignored for it.
    virtual bool onWindowEvent(WindowHandle window, const WindowEvent& event) = 0;

    // The log category of errors in the object's handling ("WUSC (Error)", ...).
    virtual const char* errorCategory() const = 0;
};
