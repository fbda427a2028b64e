#pragma once

class OverlayPlatform;

// The overlay's four window classes are registered on the first cover
// creation and never again, even when that attempt failed; a failure is
// logged. The classes belong to the process, so the attempt is remembered for
// the process; windows: the system the first creation registers them with.
void registerWindowClassesOnce(OverlayPlatform& windows);
// Unregistered again as far as this process knows; for tests.
void resetWindowClassesForTesting();
