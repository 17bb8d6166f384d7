/*
 * Turns performance-counter ticks into microseconds by dividing by a tick rate that is queried
 * once, on the first call, and kept.
 */
#include "bench/clock.h"

#include <windows.h>

namespace bench {

double now_us() {
    static const double ticks_per_us = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e6;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / ticks_per_us;
}

}  // namespace bench
