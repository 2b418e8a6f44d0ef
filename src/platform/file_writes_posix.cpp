/*
 * Writes through POSIX descriptors; errno is all that links a failed writeAll to lastWriteFailure.
 */
#include "platform/file_writes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/whole_transfer.h"

namespace platform {

bool writeAll(SystemFile file, const void* data, std::int64_t bytes) {
    return transferWhole(static_cast<const char*>(data), bytes,
                         [file](const char* at, std::int64_t left) -> std::int64_t {
                             // With 1.5 GiB left, this call asks for 1 GiB.
                             const auto piece =
                                 static_cast<std::size_t>(std::min(left, writeCallBytesAtMost));
                             return retryingInterrupted([&] { return ::write(file, at, piece); });
                         });
}

SystemFile standardOutputHandle() {
    return STDOUT_FILENO;
}

WriteFailure lastWriteFailure() {
    // Any later call may change errno, so ask right after the failed write, on the same thread.
    const int error = errno;
    return {error == EPIPE, std::strerror(error)};
}

}  // namespace platform
