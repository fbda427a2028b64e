#pragma once

// Raised when the client's conversation ends. Work still done on the client's
// behalf (the rest of a batch, a wait for a cover that only the GUI thread's
// tick can make) stops at once instead of holding up the GUI thread, which is
// waiting for the command thread to end. Cleared when a conversation starts the
// command thread again.
namespace ClientDeparture {

void announce();
void clear();
bool announced();

} // namespace ClientDeparture
