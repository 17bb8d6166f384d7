#pragma once

// The benchmarks' clock: the platform's performance counter.

namespace bench {

// Microseconds since an arbitrary start, for differences only.
double now_us();

}  // namespace bench
