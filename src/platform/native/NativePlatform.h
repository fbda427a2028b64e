#pragma once

// Installs the native text backend (the test font) and the stb PNG decoder as
// the process's platform services. Tests call it before touching fonts or images.
void installNativePlatformForTesting();
