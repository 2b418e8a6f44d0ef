#include "platform/input_file.h"

#include <algorithm>

#include "platform/windows_names.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

// ReadFile takes a 32-bit count.
constexpr std::size_t readCallBytesAtMost = std::size_t{1} << 30;

FileKind kindOf(HANDLE file) {
    switch (GetFileType(file)) {
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION information{};
            if (GetFileInformationByHandle(file, &information) &&
                (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return FileKind::directory;
            }
            return FileKind::regular;
        }
        case FILE_TYPE_PIPE:
            return FileKind::fifo;
        case FILE_TYPE_CHAR:
            return FileKind::characterDevice;
        default:
            return FileKind::other;
    }
}

}  // namespace

InputFile::~InputFile() {
    if (file_) {
        CloseHandle(*file_);
    }
}

std::optional<std::string> InputFile::open(const std::string& name) {
    const auto wide = wideText(name);
    if (!wide || wide->empty()) {
        return systemErrorText(ERROR_INVALID_NAME);
    }
    // Others may go on writing or even remove the file; a directory opens too (backup
    // semantics), so that it is refused as one.
    HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return systemErrorText(GetLastError());
    }
    file_ = file;
    kind_ = kindOf(file);
    LARGE_INTEGER size{};
    if (kind_ == FileKind::regular && GetFileSizeEx(file, &size)) {
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    return std::nullopt;
}

std::optional<std::string> InputFile::waitForBytes() {
    // A Windows read waits for a pipe's writer anyway.
    return std::nullopt;
}

ReadResult InputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
    ReadResult result;
    while (result.bytes < into.size()) {
        // The offset travels with each read, so that threads that read the same handle at the
        // same time read each its own place.
        const std::uint64_t at = offset + result.bytes;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD count = 0;
        const auto piece =
            static_cast<DWORD>(std::min(into.size() - result.bytes, readCallBytesAtMost));
        if (!ReadFile(*file_, into.data() + result.bytes, piece, &count, &place)) {
            const DWORD error = GetLastError();
            if (error != ERROR_HANDLE_EOF) {
                result.failure = systemErrorText(error);
            }
            break;
        }
        if (count == 0) {
            break;
        }
        result.bytes += count;
    }
    return result;
}

ReadResult InputFile::readNext(std::span<char> into) {
    DWORD count = 0;
    const auto piece = static_cast<DWORD>(std::min(into.size(), readCallBytesAtMost));
    if (!ReadFile(*file_, into.data(), piece, &count, nullptr)) {
        const DWORD error = GetLastError();
        // The writer of a pipe has closed it: the end of its bytes.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return {0, {}};
        }
        return {0, systemErrorText(error)};
    }
    return {count, {}};
}

}  // namespace platform
