/*
 * Keeps one process-wide flag that threads can raise, lower and poll without a mutex.
 */
#include "core/ClientDeparture.h"

#include <atomic>

namespace {
std::atomic<bool> departed{false};
}

namespace ClientDeparture {

void announce() { departed = true; }
void clear() { departed = false; }
bool announced() { return departed.load(); }

} // namespace ClientDeparture
