#pragma once

#include <cstdint>

// Which thread is running: the main (GUI) thread is the one that started the
// process; every other thread is told apart by the system's numeric id.
namespace ThreadIdentity {

uint32_t currentId();
bool isMainThread();
// Makes the calling thread the main thread (the process start does this already).
void setMainThread();

} // namespace ThreadIdentity
