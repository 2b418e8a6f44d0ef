#include "platform/output_file.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_writes.h"
#include "platform/interruptions.h"
#include "platform/removal_registry.h"
#include "platform/windows_names.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

std::optional<FileIdentity> identityOfHandle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        return std::nullopt;
    }
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// The full name of the open file, "\\?\C:\dir\name"; empty when the system does not tell.
std::wstring finalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(length + 1, L'\0');
    }
    return {};
}

void markForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Gives the open file `from` the name `to` (a final path), replacing the file there even while
// it is open, as POSIX's rename does. Systems without that form of renaming refuse.
bool renameOver(HANDLE from, const std::wstring& to) {
    // The system's own form of the name: "\??\" in place of "\\?\".
    const std::wstring target = L"\\??\\" + to.substr(4);
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The flags of FileRenameInfoEx share the first member's place with ReplaceIfExists.
    const DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    information->RootDirectory = nullptr;
    information->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(information->FileName, target.data(), nameBytes);
    // FileRenameInfoEx, which the tool chain's headers declare only for some target versions.
    constexpr auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    return SetFileInformationByHandle(from, renameInfoEx, information,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

bool OutputFile::isOpen() const {
    return system_.file != nullptr;
}

bool OutputFile::closeHeldFile() {
    return !isOpen() || CloseHandle(std::exchange(system_.file, nullptr)) != 0;
}

OutputFile::OpenResult OutputFile::openAndLock(const std::string& name) {
    const auto wide = wideText(name);
    if (!wide || wide->empty()) {
        return OpenResult::failed;
    }
    // Others may read the file while it is written, and the program's own replacement may take its
    // name, but no one else may open it for writing. A file made here may be deleted through its
    // handle again.
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        // From the moment a file is made until it is entered for removal an interruption waits,
        // so that none can leave it behind.
        std::optional<DeferredInterruptions> untilEntered(std::in_place);
        bool created = true;
        HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE | DELETE, sharing, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
            untilEntered.reset();
            created = false;
            file = CreateFileW(wide->c_str(), GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
                continue;
            }
        }
        if (file == INVALID_HANDLE_VALUE) {
            return GetLastError() == ERROR_SHARING_VIOLATION ? OpenResult::lockedByAnother
                                                             : OpenResult::failed;
        }
        system_.file = file;
        regular_ = GetFileType(file) == FILE_TYPE_DISK;
        if (created) {
            enterCreatedFile();
        }
        return OpenResult::opened;
    }
    return OpenResult::failed;
}

void OutputFile::enterCreatedFile() {
    removalSlot_ = enterForRemoval(CreatedFile{system_.file});
}

// Windows keeps no creator's mark: what the removal table holds goes with the process's end.
void OutputFile::dropCreatorMark() {}

bool OutputFile::startWriting() {
    keepOnEarlyEnd();
    if (!isRegularFile()) {
        return isOpen();
    }
    LARGE_INTEGER zero{};
    if (append_) {
        return SetFilePointerEx(system_.file, zero, nullptr, FILE_END) != 0;
    }
    return SetFilePointerEx(system_.file, zero, nullptr, FILE_BEGIN) != 0 &&
           SetEndOfFile(system_.file) != 0;
}

std::optional<FileIdentity> OutputFile::identity() const {
    return isOpen() ? identityOfHandle(system_.file) : std::nullopt;
}

std::uint64_t OutputFile::allocatedBytes() const {
    FILE_STANDARD_INFO information{};
    if (!isOpen() || !GetFileInformationByHandleEx(system_.file, FileStandardInfo, &information,
                                                   sizeof information)) {
        return 0;
    }
    return static_cast<std::uint64_t>(information.AllocationSize.QuadPart);
}

std::optional<std::int64_t> OutputFile::length() const {
    LARGE_INTEGER size{};
    if (!isRegularFile() || !GetFileSizeEx(system_.file, &size)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size.QuadPart);
}

std::optional<FileSystemRoom> OutputFile::room() const {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!isRegularFile() || !GetFileInformationByHandle(system_.file, &information)) {
        return std::nullopt;
    }
    const std::wstring path = finalPathOf(system_.file);
    const std::size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) {
        return std::nullopt;
    }
    const std::wstring directory = path.substr(0, separator + 1);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(directory.c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return FileSystemRoom{information.dwVolumeSerialNumber, available.QuadPart};
}

bool OutputFile::replaceBesideIt(const void* data, std::int64_t bytes) {
    // A file of several names would be split: it is written in place.
    BY_HANDLE_FILE_INFORMATION held{};
    if (!GetFileInformationByHandle(system_.file, &held) || held.nNumberOfLinks > 1) {
        replaceable_ = false;
        return false;
    }
    const std::wstring path = finalPathOf(system_.file);
    if (path.rfind(L"\\\\?\\", 0) != 0) {
        replaceable_ = false;
        return false;
    }
    HANDLE replacement = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < openAttempts && replacement == INVALID_HANDLE_VALUE;
         ++attempt) {
        const std::string suffix = nextReplacementSuffix(GetCurrentProcessId());
        const std::wstring name = path + std::wstring(suffix.begin(), suffix.end());
        replacement =
            CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (replacement == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (replacement == INVALID_HANDLE_VALUE) {
        replaceable_ = false;
        return false;
    }
    if (!writeAll(replacement, data, bytes)) {
        markForDeletion(replacement);
        CloseHandle(replacement);
        return false;
    }
    if (!renameOver(replacement, path)) {
        markForDeletion(replacement);
        CloseHandle(replacement);
        replaceable_ = false;
        return false;
    }
    CloseHandle(std::exchange(system_.file, replacement));
    return true;
}

bool OutputFile::rewriteInPlace(const void* data, std::int64_t bytes) {
    LARGE_INTEGER zero{};
    const bool rewritten = SetFilePointerEx(system_.file, zero, nullptr, FILE_BEGIN) != 0 &&
                           writeAll(system_.file, data, bytes) && SetEndOfFile(system_.file) != 0;
    failed_ = failed_ || !rewritten;
    return rewritten;
}

namespace {
std::optional<FileIdentity> identityOfStandardHandle(DWORD which) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    return identityOfHandle(stream);
}
}  // namespace

std::optional<FileIdentity> regularFileIdentity(const std::string& name) {
    const auto wide = wideText(name);
    if (!wide || wide->empty()) {
        return std::nullopt;
    }
    // No access asked for: it does not conflict with any writer's sharing.
    HANDLE file =
        CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const auto identity = identityOfHandle(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> standardInputFile() {
    return identityOfStandardHandle(STD_INPUT_HANDLE);
}

std::optional<FileIdentity> standardOutputFile() {
    return identityOfStandardHandle(STD_OUTPUT_HANDLE);
}

std::optional<FileIdentity> standardErrorFile() {
    return identityOfStandardHandle(STD_ERROR_HANDLE);
}

// Windows keeps no creator's marks (see dropCreatorMark), so no file can be told for a leftover.
void removeLeftovers(const std::string& /*directory*/, const std::vector<std::string>& /*names*/) {}

void removeCreatedFile(const CreatedFile& file) {
    // Deleted when its last handle closes, which at the latest is the process's end. The handle
    // keeps the file that was created, whatever its name leads to now.
    markForDeletion(file.handle);
}

}  // namespace platform
