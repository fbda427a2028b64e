#pragma once

#include <memory>

#include "platform/PointerPlatform.h"

// Pointer events from a low-level mouse hook on the calling thread, or null
// when the hook cannot be installed (or one is installed already).
std::unique_ptr<PointerEvents> hookPointerEvents();
