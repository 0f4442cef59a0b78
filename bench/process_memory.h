// A process's resident memory from /proc, for benchmarks that report what a call held at its peak.
#pragma once

#include "platform/runtime/allocator.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

namespace ampora::bench {

// A figure of /proc/<process>/status ("VmRSS:", "VmHWM:") in KiB, or -1 when it is missing.
inline long status_kib(std::string_view field, const std::string& process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

// How far the peak-resident mark rose above `before_kib` (a VmRSS figure), in KiB. The kernel updates
// the mark lazily, so it can read a little below a resident size taken after it was lowered: that is
// no rise at all, never a negative one.
inline long peak_above_kib(long before_kib)
{
    long peak = status_kib("VmHWM:");
    return peak < 0 || before_kib < 0 ? 0 : std::max(0L, peak - before_kib);
}

// Lowers the peak-resident mark to the current size, so the next peak belongs to the next call.
inline void reset_peak(const std::string& process = "self")
{
    std::ofstream("/proc/" + process + "/clear_refs") << "5";
}

// Allocates from here on under the policy the program sets first thing, so that time and memory are
// measured with the allocator the program uses.
inline void use_program_allocator_policy()
{
    static const bool set = (ampora::runtime::set_allocator_policy(), true);
    (void)set;
}

}
