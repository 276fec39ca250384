#include "kx_x265.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace kx {

namespace {

int x265FrameThreads(int cpus) {
    // x265's own choice for a pool of this size.
    return cpus >= 32 ? 5 : cpus >= 16 ? 4 : cpus >= 8 ? 3 : cpus >= 4 ? 2 : 1;
}

// Threads of this process bound to CPUs outside `ours` are put back on `ours`; each one
// put back is added to `moved`.
void bringBack(const cpu_set_t& ours, std::set<pid_t>& moved) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    while (dirent* d = ::readdir(tasks)) {
        const pid_t tid = pid_t(std::atoi(d->d_name));
        if (tid <= 0) continue;
        cpu_set_t theirs;
        if (::sched_getaffinity(tid, sizeof theirs, &theirs) != 0) continue;
        cpu_set_t outside;
        CPU_XOR(&outside, &theirs, &ours);
        CPU_AND(&outside, &outside, &theirs);
        if (CPU_COUNT(&outside) == 0) continue;
        if (::sched_setaffinity(tid, sizeof ours, &ours) == 0) moved.insert(tid);
    }
    ::closedir(tasks);
}

}  // namespace

std::string x265ThreadParams(int cpus) {
    cpus = cpus > 0 ? cpus : 1;
    return "pools=" + std::to_string(cpus) + ":frame-threads=" + std::to_string(x265FrameThreads(cpus)) +
           ":lookahead-threads=0";
}

void keepX265OnOurCpus(int cpus) {
    cpu_set_t ours;
    if (::sched_getaffinity(0, sizeof ours, &ours) != 0) return;
    cpus = cpus > 0 ? cpus : 1;
    // Its pool threads and frame threads each bind themselves once, as they start: the
    // frame threads before the encoder opened, the pool threads as soon as they first run.
    // Where the frame threads did not, x265 binds nothing (no NUMA support here).
    const size_t threads = size_t(cpus + x265FrameThreads(cpus));
    std::set<pid_t> moved;
    bringBack(ours, moved);
    if (moved.empty()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (moved.size() < threads && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bringBack(ours, moved);
    }
}

}  // namespace kx
