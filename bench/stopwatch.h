// Timing one piece of work inside a benchmark's loop, for benchmarks that compare two timed parts of
// the same iteration or set their own iteration time.
#pragma once

#include <time.h>

namespace ampora::bench {

// The processor seconds this thread spent on `work`, in user and kernel mode: on a machine whose
// cores other work shares, a steadier figure than the time on the clock.
double seconds_of(const auto& work)
{
    auto now = [] {
        timespec time {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    };
    double start = now();
    work();
    return now() - start;
}

}
