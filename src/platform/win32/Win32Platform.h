#pragma once

// Installs the real platform bundle: the Win32 windows and layered drawing,
// the pointer, the GDI text backend, the WIC PNG decoder, process control,
// named shared areas, the GUI thread's message pumping and the fault
// translator. The program's start-up calls it once on the GUI thread, before
// anything else touches the platform.
void installWin32Platform();
