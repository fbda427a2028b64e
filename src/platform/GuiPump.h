#pragma once

// How the GUI thread lets the system deliver work while it is busy or waiting.
// The Win32 layer installs real hooks with the platform bundle; without them
// (native tests) yielding does nothing and waiting just sleeps.
struct GuiPumpHooks {
    void (*yield)() = nullptr;
    void (*waitDispatchingSent)(int ms) = nullptr;
};

namespace GuiPump {

// Process the GUI thread's pending window messages, as a toolkit's yield does.
void yield();

// Wait up to ms milliseconds, dispatching messages that other threads send to
// this thread's windows meanwhile. A thread that waits for another thread on
// the GUI thread uses this, so a worker inside SendMessage can't deadlock it.
void waitDispatchingSent(int ms);

} // namespace GuiPump
