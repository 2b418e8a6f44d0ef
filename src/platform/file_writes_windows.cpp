#include "platform/file_writes.h"

#include <algorithm>

#include "platform/utf8.h"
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

SystemFile standardOutputHandle() {
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

WriteFailure lastWriteFailure() {
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length > 0 ? std::wstring(text, length) : L"";
    ::LocalFree(text);
    // The system's message ends in a full stop and a line end, which the program's line adds.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L'.' || reason.back() == L' ')) {
        reason.pop_back();
    }
    if (reason.empty()) {
        reason = L"Fehler " + std::to_wstring(error);
    }
    // A pipe whose reader has gone: ERROR_BROKEN_PIPE, or ERROR_NO_DATA while it is being closed.
    return {error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA, wideToUtf8(reason)};
}

}  // namespace platform
