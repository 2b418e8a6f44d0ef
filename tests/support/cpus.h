#pragma once

#include <sched.h>

#include <vector>

namespace testsupport {

// The processor numbers that the given thread (0: the calling one) may run on, in order.
inline std::vector<int> allowedCpus(pid_t thread = 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(thread, sizeof set, &set);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}

}  // namespace testsupport
