#pragma once

// The layered-window entry point with a count of the HUDs that use it: the
// first user loads it, the last one frees it. Both take the overlay lock.
// True when the caller was counted; only a counted caller may release.
bool acquireLayeredUpdate();
void releaseLayeredUpdate();
int layeredUpdateUsers();
// No users and nothing loaded; for tests.
void resetLayeredUpdateUsersForTesting();
