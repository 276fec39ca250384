// x265's threads on the CPUs this process may use. x265 makes its own thread pool and
// frame threads and binds each, as it starts, to every CPU of its NUMA node (libnuma),
// leaving the process's affinity mask (taskset, a cgroup's pinning) behind; x264 keeps to it.
#pragma once

#include <string>

namespace kx {

// The x265 parameters that size its threads for `cpus` CPUs: a pool of that many threads
// and the frame threads x265 itself would choose for such a pool.
std::string x265ThreadParams(int cpus);

// After an x265 encoder with x265ThreadParams(cpus) was opened on this thread: puts each
// of its threads back on this thread's CPUs as it binds itself elsewhere, until all of
// them have (they do so as they start; at most 2 s). Returns at once where x265 binds
// nothing.
void keepX265OnOurCpus(int cpus);

}  // namespace kx
