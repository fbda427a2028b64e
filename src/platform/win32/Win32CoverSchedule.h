#pragma once

// Installs the GUI thread's cover schedule: one hidden message window with one
// timer for every cover, the wake-up other threads post to it, and the
// system's window-event hooks. The program's start-up calls it once on the GUI thread.
void installWin32CoverSchedule();
