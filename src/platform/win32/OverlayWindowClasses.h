#pragma once

#include <windows.h>

#include "platform/OverlayPlatform.h"

// The four window classes of the overlay, one per window kind, all served by
// one window procedure that reaches the window's object through WindowObjects.
struct OverlayWindowClass {
    const char* name;
    const char* title;
    DWORD extendedStyle;
};

const OverlayWindowClass& overlayWindowClass(OverlayWindowKind kind);

// The style of every overlay window: with a system menu where the desktop's
// window manager keeps such windows (see DesktopSession.h), a plain pop-up elsewhere.
DWORD overlayWindowStyle(bool managerKeepsWindows);

// Registers the classes in order and stops at the first failure, which it reports.
WindowClassFailure registerOverlayWindowClasses();
