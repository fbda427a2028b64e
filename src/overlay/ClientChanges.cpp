/*
 * An atomic tally: a reader that sees a new count also sees the writes before it.
 */
#include "overlay/ClientChanges.h"

#include <atomic>

namespace {

std::atomic<uint64_t> changes{0};

} // namespace

namespace ClientChanges {

void note() { changes.fetch_add(1, std::memory_order_acq_rel); }

uint64_t count() { return changes.load(std::memory_order_acquire); }

} // namespace ClientChanges
