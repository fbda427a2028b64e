// The Windows program allocates from the system's heap; glibc's, left to its
// own thresholds, gives the top of the heap back after a large free and faults
// it in again at the next large allocation, until some earlier large free has
// raised its thresholds. A figure would then depend on which benchmarks ran
// before it: one full server-area write measured 25 us after the others and
// 1.5 ms alone, nearly all of it page faults. Fixed thresholds, set before any
// benchmark runs, keep every figure the same whatever runs with it.
#include <malloc.h>

namespace {

const bool heapThresholdsFixed = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

} // namespace
