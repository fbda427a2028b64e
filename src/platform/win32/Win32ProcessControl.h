#pragma once

// Installs the Win32 implementation of ProcessControl; called once at start-up.
void installWin32ProcessControl();
