/*
 * Writes through Windows handles, in pieces that transferWhole strings together. The thread's last
 * error carries the reason from a failed writeAll to lastWriteFailure.
 */
#include "platform/file_writes.h"

#include <algorithm>

#include "platform/whole_transfer.h"
#include "platform/windows_names.h"
#include "platform/windows_text.h"

namespace platform {

bool writeAll(SystemFile file, const void* data, std::int64_t bytes) {
    return transferWhole(static_cast<const char*>(data), bytes,
                         [file](const char* at, std::int64_t left) -> std::int64_t {
                             DWORD written = 0;
                             const auto piece =
                                 static_cast<DWORD>(std::min(left, writeCallBytesAtMost));
                             // The count may be smaller than the piece; -1 marks a refusal, as it
                             // does for a POSIX write.
                             return WriteFile(file, at, piece, &written, nullptr) ? written : -1;
                         });
}

SystemFile standardOutputHandle() {
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

WriteFailure lastWriteFailure() {
    // Fetched first, because later system calls may replace it.
    const DWORD error = ::GetLastError();
    // A pipe whose reader has gone: ERROR_BROKEN_PIPE, or ERROR_NO_DATA while it is being closed.
    return {error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA, systemErrorText(error)};
}

}  // namespace platform
