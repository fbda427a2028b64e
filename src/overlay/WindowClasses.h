#pragma once

// The overlay's four window classes are registered on the first cover
// creation and never again, even when that attempt failed; a failure is logged.
void registerWindowClassesOnce();
// Unregistered again as far as this process knows; for tests.
void resetWindowClassesForTesting();
