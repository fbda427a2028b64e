#pragma once

#include <windows.h>

#include <functional>

#include "core/Geometry.h"

class Canvas;

// Paints an ordinary window's client area: the painter draws on a canvas of
// the given size off the screen, which is then copied to the window in one go.
// Failures are logged with the failed call and its last error.
void paintWindowBuffered(HWND window, Size size, const std::function<void(Canvas&)>& paint);
