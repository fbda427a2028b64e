/*
 * Reads the option on each call, so a change takes effect at the next lock attempt.
 */
#include "core/TimedMutexLocker.h"

#include "core/Settings.h"

bool timedLocksWaitForever()
{
    const int option = Settings::performanceOption();
    return option == 2 || option == 3;
}
