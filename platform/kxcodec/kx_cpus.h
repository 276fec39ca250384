// The CPUs this process may run on, for code that sizes thread pools and
// coder threads: header only, so the effect engine and the application reach
// it without linking the engine.
#pragma once

#include <sched.h>

#include <thread>

namespace kx {

// The affinity mask's size (taskset, cgroup pinning), at least 1. The
// machine's count overstates what a pinned process can use.
inline int usableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? int(hw) : 1;
}

}  // namespace kx
