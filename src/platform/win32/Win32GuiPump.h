#pragma once

#include "platform/GuiPump.h"

// The GUI thread's message pumping for GuiPump (yield, and waits that dispatch
// sent messages), for the platform bundle.
GuiPumpHooks win32GuiPumpHooks();
