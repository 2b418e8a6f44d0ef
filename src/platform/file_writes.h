// Writes to a file that the system holds open for the platform layer: its output files and the
// standard streams behind the console's wide write.
#pragma once

#include <cstdint>

namespace platform {

#ifdef _WIN32
using SystemFile = void*;  // a HANDLE
#else
using SystemFile = int;  // a file descriptor
#endif

// Both systems take less than 2 GiB in one write call; pieces of 1 GiB stay below that.
inline constexpr std::int64_t writeCallBytesAtMost = std::int64_t{1} << 30;

// Writes all `bytes`, in as many calls as the system takes, each at most writeCallBytesAtMost;
// false when the system refuses a write.
bool writeAll(SystemFile file, const void* data, std::int64_t bytes);

}  // namespace platform
