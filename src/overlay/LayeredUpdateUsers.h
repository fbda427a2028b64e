#pragma once

class OverlayPlatform;

// The layered-window entry point with a count of the HUDs that use it: the
// first user loads it through the system it is handed, the last one frees it
// through the same. The entry point and its count belong to the process. Both
// take the overlay lock. True when the caller was counted; only a counted
// caller may release.
bool acquireLayeredUpdate(OverlayPlatform& windows);
void releaseLayeredUpdate();
int layeredUpdateUsers();
// No users and nothing loaded; for tests.
void resetLayeredUpdateUsersForTesting();
