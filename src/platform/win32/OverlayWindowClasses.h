#pragma once

#include <windows.h>

#include "platform/OverlayPlatform.h"

// The four window classes of the overlay and their procedures.
inline constexpr const char* kCoverClassName = "Glimmerstack3TableCoverClass";
inline constexpr const char* kCoverTitle = "Glimmerstack3TableCover";
inline constexpr const char* kTooltipClassName = "Glimmerstack3TableTooltipClass";
inline constexpr const char* kPopupClassName = "Glimmerstack3TablePopupClass";
inline constexpr const char* kMenuClassName = "Glimmerstack3TableMenuClass";

// Registers the classes in order and stops at the first failure, which it reports.
WindowClassFailure registerOverlayWindowClasses();

LRESULT CALLBACK coverWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
