#pragma once

// The one question "am I on the GUI thread?" (the thread that runs the message
// loop, every window procedure and the main frame's tick). The installed
// overlay platform answers it: the Win32 layer from the thread that started
// the process (core/ThreadIdentity), the native fake from the thread a test
// names. With no overlay platform installed, the thread that started the
// process is the GUI thread.
bool onGuiThread();
