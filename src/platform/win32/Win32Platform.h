#pragma once

// Installs the GDI text backend and the WIC PNG decoder as the process's
// platform services; the program's start-up calls it before anything measures
// text or loads an image.
void installWin32PlatformServices();
