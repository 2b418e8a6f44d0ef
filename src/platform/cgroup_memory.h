// The room left in the memory cgroup of this process, read from its files (Linux only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The process's cgroup comes from /proc/self/cgroup: the memory controller's line where it is
// mounted as cgroup v1, the unified line ("0::") otherwise; /proc/self/mountinfo tells where
// that hierarchy is mounted; of several mounts that show the cgroup, the one that shows the most of
// its ancestors. The room is the smallest, over the cgroup and each of its ancestors up to that
// mount's root, of its limit less what it already uses (cgroup v2: memory.max less
// memory.current; v1: memory.limit_in_bytes less memory.usage_in_bytes). The usage counts the
// page cache, which the kernel reclaims before it refuses memory, so the inactive part of that
// cache (inactive_file in memory.stat) is not counted as used.
//
// Every path is read below `root` ("/" for the real system). nullopt when no level sets a limit
// or the files cannot be read.
std::optional<std::uint64_t> memoryCgroupRoom(const std::filesystem::path& root);

}  // namespace platform
