#pragma once

#include <cstddef>

// What an option left at 0 means. Kept apart from the Windows code so that the
// native tests can hold the client's page against the same numbers.
namespace clientDefaults {

constexpr int connectTimeoutMs = 30000;
constexpr size_t queueLimitBytes = size_t(4) << 20;

} // namespace clientDefaults
