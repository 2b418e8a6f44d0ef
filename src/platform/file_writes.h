// Writes to a file that the system holds open for the platform layer: its output files, the
// standard streams behind the console's wide write, and the standard output of a program that
// writes raw bytes there.
#pragma once

#include <cstdint>
#include <string>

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

// The file behind the program's standard output, for writing raw bytes into it with writeAll: the
// system's own file, so that the bytes go out as they are. On Windows the C run time's text mode,
// which would write every byte 10 as 13 10, never comes between.
SystemFile standardOutputHandle();

// Why the calling thread's last writeAll failed.
struct WriteFailure {
    // The file is a pipe whose reader has closed it (EPIPE; on Windows a broken pipe): for a
    // stream into a pipe the end the reader chose, not a failure of the writer.
    bool readerGone = false;
    // The system's words for it.
    std::string reason;
};
WriteFailure lastWriteFailure();

}  // namespace platform
