// How much memory and how many threads the system lets this process have.
//
// A request that cannot fit is refused before anything is allocated, so the limits are read
// from what the system reports, not found out by allocating. On Linux that is sysinfo for the
// physical memory, /proc/meminfo for the available memory, the memory cgroup's files, the
// kernel's thread settings under /proc/sys, and /proc/self for RLIMIT_NPROC and the user, whose
// tasks are counted over /proc; on Windows GlobalMemoryStatusEx, and no thread count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

enum class MemoryLimitSource { physicalMemory, availableMemory, memoryCgroup };

struct MemoryLimit {
    MemoryLimitSource source;
    std::uint64_t bytes;
};

// What the system tells about the memory this process may still allocate; none where it does
// not say.
struct MemoryFigures {
    std::optional<std::uint64_t> physicalMemory;
    std::optional<std::uint64_t> availableMemory;
    std::optional<std::uint64_t> memoryCgroupRoom;
};

// The smallest of the installed physical memory, the memory the system reports as available
// for new allocations, and the room left in the process's memory cgroup. On a tie the first of
// these names the limit. nullopt when the figures hold none of them.
std::optional<MemoryLimit> memoryLimit(const MemoryFigures& figures);

enum class ThreadLimitSource { threadsMax, pidMax, processLimit };

// RLIMIT_NPROC bounds the tasks (threads) of all processes of the user together, so what is left
// of it for this process is the limit less what the user already runs, this process included.
struct ProcessLimitUse {
    std::uint64_t limit;
    std::uint64_t userTasks;
};

struct ThreadLimit {
    ThreadLimitSource source;
    std::uint64_t threads;  // how many threads this process may create
    // For RLIMIT_NPROC where the user's tasks could be counted: the limit and that count, whose
    // difference `threads` is.
    std::optional<ProcessLimitUse> processLimitUse;
};

struct SystemLimits {
    // The smallest of kernel.threads-max, kernel.pid_max and what RLIMIT_NPROC leaves, each of
    // which bounds the threads one process can create; on a tie the first of these names the
    // limit. RLIMIT_NPROC does not bind a process that the kernel exempts from it: the real user
    // root, or a holder of CAP_SYS_RESOURCE or CAP_SYS_ADMIN, in the initial user namespace.
    // nullopt where the system sets no such count.
    std::optional<ThreadLimit> threads;
    // The memoryLimit of the system's figures.
    std::optional<MemoryLimit> memory;
};

// This system's limits, as described above.
SystemLimits systemLimits();

#ifndef _WIN32
// The same from the files below `root` in place of "/", so that tests can hand over a tree of
// their own; the physical memory is the machine's all the same.
SystemLimits systemLimits(const std::filesystem::path& root);
#endif

}  // namespace platform
