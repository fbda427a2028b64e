#include "core/FaultTranslator.h"

// Natively a fault is a signal that the tests and sanitizers should see as the
// crash it is; only the Windows program turns faults into exceptions.
void installExceptionTranslator() {}
