#pragma once

#include "platform/ProcessControl.h"

// The Win32 implementation of ProcessControl, for the platform bundle.
ProcessControl& win32ProcessControl();
