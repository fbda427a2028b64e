#pragma once

// Installs the system pop-up menu, owned by the hidden main frame, as the
// process's pop-up menu platform.
void installWin32PopupMenu();
