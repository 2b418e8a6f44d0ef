#include "platform/file_writes.h"

#include <algorithm>

#include "platform/whole_transfer.h"
#include "platform/windows_names.h"

namespace platform {

bool writeAll(SystemFile file, const void* data, std::int64_t bytes) {
    return transferWhole(static_cast<const char*>(data), bytes,
                         [file](const char* at, std::int64_t left) -> std::int64_t {
                             DWORD written = 0;
                             const auto piece =
                                 static_cast<DWORD>(std::min(left, writeCallBytesAtMost));
                             return WriteFile(file, at, piece, &written, nullptr) ? written : -1;
                         });
}

}  // namespace platform
