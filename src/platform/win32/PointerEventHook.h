#pragma once

#include <memory>

#include "platform/PointerPlatform.h"

// Pointer events from a low-level mouse hook answered on a thread of its own, or null
// when the hook cannot be installed (or one is installed already).
std::unique_ptr<PointerEvents> hookPointerEvents();
