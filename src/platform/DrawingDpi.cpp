#include "platform/DrawingDpi.h"

namespace DrawingDpi {

namespace {
// Per thread: the GUI thread repaints one cover after another, the pointer
// thread and the command thread measure for tables of their own at the same time.
thread_local int currentDpi = kSystem;
} // namespace

int current() { return currentDpi; }

Scope::Scope(int dpi) : previous_(currentDpi) { currentDpi = dpi; }

Scope::~Scope() { currentDpi = previous_; }

} // namespace DrawingDpi
