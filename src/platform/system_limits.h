// How much memory and how many threads the system lets this process have.
//
// A request that cannot fit is refused before anything is allocated, so the limits are read
// from what the system reports, not found out by allocating. On Linux that is sysinfo for the
// physical memory, /proc/meminfo for the available memory, the memory cgroup's files and the
// kernel's thread settings under /proc/sys; on Windows GlobalMemoryStatusEx, and no thread count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class MemoryLimitSource { physicalMemory, availableMemory, memoryCgroup };

struct MemoryLimit {
    MemoryLimitSource source;
    std::uint64_t bytes;
};

// The smallest of the installed physical memory, the memory the system reports as available
// for new allocations, and the room left in the process's memory cgroup. On a tie the first of
// these names the limit. nullopt when the system tells none of them.
std::optional<MemoryLimit> memoryLimit();

enum class ThreadLimitSource { threadsMax, pidMax, processLimit };

struct ThreadLimit {
    ThreadLimitSource source;
    std::uint64_t threads;
};

// The smallest of kernel.threads-max, kernel.pid_max and RLIMIT_NPROC, each of which bounds the
// threads one process can create. nullopt where the system sets no such count.
std::optional<ThreadLimit> threadLimit();

}  // namespace platform
