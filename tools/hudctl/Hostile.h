#pragma once

#include <string>

// Takes the named mutex of an area ("client" or "server"), holds it for holdMs
// and ends the process without releasing it, as a client that dies mid-write
// would. Returns only on failure (with an exit status).
int abandonAreaMutex(const std::string& area, int holdMs);
