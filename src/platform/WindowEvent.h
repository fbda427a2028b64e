#pragma once

#include <cstdint>

#include "core/Geometry.h"

// What happened to one of the program's windows, in portable terms. The Win32
// layer translates window messages into these; native tests deliver them
// through the fake platform.
struct WindowEvent {
    enum class Kind {
        Timer,
        MouseMove,
        LeftDown,
        LeftUp,
        LeftDoubleClick,
        RightDown,
        RightUp,
        RightDoubleClick,
        Paint,
        CaptureLost,
        // The monitors changed (added, removed, rearranged, another resolution)
        // or the scale of the window's monitor did; it reaches every top-level window.
        DisplayChanged,
        // The window is being destroyed (its last message); its link is cleared right after.
        Destroyed,
    };

    Kind kind = Kind::Timer;
    // Pointer events: client coordinates of the receiving window, sign-extended,
    // so a point left of or above the window is negative.
    Point point;
    // Timer events: the timer's id.
    uintptr_t timerId = 0;
};
