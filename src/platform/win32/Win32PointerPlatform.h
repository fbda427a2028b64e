#pragma once

#include "platform/PointerPlatform.h"

// The system's pointer, for the platform bundle.
PointerPlatform& win32PointerPlatform();
