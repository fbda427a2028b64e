#pragma once

#include <windows.h>

#include "platform/OverlayPlatform.h"

// The four window classes of the overlay, one per window kind, all served by
// one window procedure that reaches the window's object through WindowObjects.
struct OverlayWindowClass {
    const char* name;
    const char* title;
    DWORD style;
    DWORD extendedStyle;
};

const OverlayWindowClass& overlayWindowClass(OverlayWindowKind kind);

// Registers the classes in order and stops at the first failure, which it reports.
WindowClassFailure registerOverlayWindowClasses();
