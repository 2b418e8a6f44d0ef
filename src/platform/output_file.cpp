#include "platform/output_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "platform/windows_names.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {
namespace {

// Both systems take less than 2 GiB in one write call; pieces of 1 GiB stay below that.
constexpr std::int64_t writePieceSize = std::int64_t{1} << 30;

// Opening gives up after this many rounds in which the name changed under it.
constexpr int openAttempts = 100;

// Replacements are made under names that end in ".tarvix-<process>-<counter>".
int replacementCounter = 0;

// A file that this process created and locked and has not written yet. Filled on the main thread
// before `armed` is set; read by removeFilesNotYetWritten, which may run in a signal handler and
// therefore only reads what `armed` has published.
struct PendingRemoval {
    std::atomic<bool> armed{false};
#ifdef _WIN32
    void* handle = nullptr;
#else
    int directory = -1;
    char entry[256] = {};
    FileIdentity identity;
#endif
};

// More than a call ever creates; a file beyond them simply stays when the program ends early.
constexpr int pendingCapacity = 64;
PendingRemoval pendingRemovals[pendingCapacity];

int freePendingSlot() {
    for (int slot = 0; slot < pendingCapacity; ++slot) {
        if (!pendingRemovals[slot].armed.load(std::memory_order_acquire)) {
            return slot;
        }
    }
    return -1;
}

void disarm(int slot) {
    if (slot >= 0) {
        pendingRemovals[slot].armed.store(false, std::memory_order_release);
    }
}

}  // namespace

OutputFile::~OutputFile() {
    release();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
    moveFrom(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        release();
        moveFrom(other);
    }
    return *this;
}

void OutputFile::moveFrom(OutputFile& other) noexcept {
#ifdef _WIN32
    handle_ = std::exchange(other.handle_, nullptr);
#else
    descriptor_ = std::exchange(other.descriptor_, -1);
    directory_ = std::exchange(other.directory_, -1);
    entry_ = std::move(other.entry_);
    replacementDirectory_ = std::exchange(other.replacementDirectory_, -1);
    replacementEntry_ = std::move(other.replacementEntry_);
#endif
    regular_ = std::exchange(other.regular_, false);
    append_ = std::exchange(other.append_, false);
    failed_ = std::exchange(other.failed_, false);
    replaceable_ = std::exchange(other.replaceable_, true);
    pendingSlot_ = std::exchange(other.pendingSlot_, -1);
}

OutputFile::OpenResult OutputFile::open(const std::string& name, bool append) {
    const OpenResult result = hold(name, append);
    if (result == OpenResult::opened && !startWriting()) {
        close();
        return OpenResult::failed;
    }
    return result;
}

bool OutputFile::isRegularFile() const {
    return isOpen() && regular_;
}

bool OutputFile::write(const void* data, std::int64_t bytes) {
    const auto* next = static_cast<const char*>(data);
    while (!failed_ && bytes > 0) {
        const std::int64_t written =
            isOpen() ? writeOnce(next, std::min(bytes, writePieceSize)) : -1;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        next += written;
        bytes -= written;
    }
    return !failed_;
}

bool OutputFile::replaceContents(const void* data, std::int64_t bytes) {
    markWritten();
    if (!isRegularFile() || append_) {
        return write(data, bytes);
    }
    if (replaceable_ && replaceBesideIt(data, bytes)) {
        return true;
    }
    // A failed write beside the file leaves the name as it was and is reported as such.
    if (replaceable_) {
        return false;
    }
    return rewriteInPlace(data, bytes);
}

void OutputFile::markWritten() {
    disarm(std::exchange(pendingSlot_, -1));
}

void OutputFile::release() {
    if (isOpen()) {
        close();
    }
}

#ifdef _WIN32

namespace {

std::optional<std::wstring> wideText(const std::string& utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), length);
    return wide;
}

bool writeAllTo(HANDLE file, const void* data, std::int64_t bytes) {
    const auto* next = static_cast<const char*>(data);
    while (bytes > 0) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min(bytes, writePieceSize));
        if (!WriteFile(file, next, piece, &written, nullptr) || written == 0) {
            return false;
        }
        next += written;
        bytes -= written;
    }
    return true;
}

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
    return handle_ != nullptr;
}

bool OutputFile::close() {
    markWritten();
    if (!isOpen()) {
        return !failed_;
    }
    const bool closed = CloseHandle(std::exchange(handle_, nullptr)) != 0;
    failed_ = failed_ || !closed;
    return !failed_;
}

OutputFile::OpenResult OutputFile::hold(const std::string& name, bool append) {
    release();
    failed_ = false;
    append_ = append;
    replaceable_ = true;
    const auto wide = wideText(name);
    if (!wide || wide->empty()) {
        return OpenResult::failed;
    }
    // Others may read the file while it is written, and the program's own replacement may take its
    // name, but no one else may open it for writing. A file made here may be deleted through its
    // handle again.
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        bool created = true;
        HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE | DELETE, sharing, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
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
        handle_ = file;
        regular_ = GetFileType(file) == FILE_TYPE_DISK;
        if (created && (pendingSlot_ = freePendingSlot()) >= 0) {
            pendingRemovals[pendingSlot_].handle = file;
            pendingRemovals[pendingSlot_].armed.store(true, std::memory_order_release);
        }
        return OpenResult::opened;
    }
    return OpenResult::failed;
}

bool OutputFile::startWriting() {
    markWritten();
    if (!isRegularFile()) {
        return isOpen();
    }
    LARGE_INTEGER zero{};
    if (append_) {
        return SetFilePointerEx(handle_, zero, nullptr, FILE_END) != 0;
    }
    return SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle_) != 0;
}

std::optional<FileIdentity> OutputFile::identity() const {
    return isOpen() ? identityOfHandle(handle_) : std::nullopt;
}

std::uint64_t OutputFile::allocatedBytes() const {
    FILE_STANDARD_INFO information{};
    if (!isOpen() || !GetFileInformationByHandleEx(handle_, FileStandardInfo, &information,
                                                   sizeof information)) {
        return 0;
    }
    return static_cast<std::uint64_t>(information.AllocationSize.QuadPart);
}

std::optional<std::int64_t> OutputFile::length() const {
    LARGE_INTEGER size{};
    if (!isRegularFile() || !GetFileSizeEx(handle_, &size)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size.QuadPart);
}

std::optional<FileSystemRoom> OutputFile::room() const {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!isRegularFile() || !GetFileInformationByHandle(handle_, &information)) {
        return std::nullopt;
    }
    const std::wstring path = finalPathOf(handle_);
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
    const std::wstring path = finalPathOf(handle_);
    if (path.rfind(L"\\\\?\\", 0) != 0) {
        replaceable_ = false;
        return false;
    }
    HANDLE replacement = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < openAttempts && replacement == INVALID_HANDLE_VALUE;
         ++attempt) {
        const std::wstring name = path + L".tarvix-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(replacementCounter++);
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
    if (!writeAllTo(replacement, data, bytes)) {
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
    CloseHandle(std::exchange(handle_, replacement));
    return true;
}

bool OutputFile::rewriteInPlace(const void* data, std::int64_t bytes) {
    LARGE_INTEGER zero{};
    const bool rewritten = SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN) != 0 &&
                           writeAllTo(handle_, data, bytes) && SetEndOfFile(handle_) != 0;
    failed_ = failed_ || !rewritten;
    return rewritten;
}

std::int64_t OutputFile::writeOnce(const char* data, std::int64_t bytes) {
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(bytes), &written, nullptr)) {
        return -1;
    }
    return written;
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

std::optional<FileIdentity> standardOutputFile() {
    return identityOfStandardHandle(STD_OUTPUT_HANDLE);
}

std::optional<FileIdentity> standardErrorFile() {
    return identityOfStandardHandle(STD_ERROR_HANDLE);
}

void removeFilesNotYetWritten() {
    for (PendingRemoval& pending : pendingRemovals) {
        if (pending.armed.exchange(false, std::memory_order_acq_rel)) {
            // Deleted when its last handle closes, which at the latest is the process's end.
            markForDeletion(pending.handle);
        }
    }
}

#else

namespace {

template <typename Call>
auto retryingInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> identityOfDescriptor(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

bool isRegularDescriptor(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        ::close(std::exchange(descriptor, -1));
    }
}

bool writeAllTo(int descriptor, const void* data, std::int64_t bytes) {
    const auto* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const auto piece = static_cast<std::size_t>(std::min(bytes, writePieceSize));
        const ssize_t written =
            retryingInterrupted([&] { return ::write(descriptor, next, piece); });
        if (written <= 0) {
            return false;
        }
        next += written;
        bytes -= written;
    }
    return true;
}

// "dir/name" as the directory "dir" and the entry "name"; "name" alone lies in ".".
std::pair<std::string, std::string> directoryAndEntry(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", name};
    }
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

int openDirectory(const std::string& path) {
    return retryingInterrupted(
        [&] { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

// Whether `entry` in `directory` still leads to the file open as `descriptor`.
bool entryLeadsTo(int directory, const std::string& entry, int descriptor, int statFlags) {
    struct stat named {};
    const auto opened = identityOfDescriptor(descriptor);
    return fstatat(directory, entry.c_str(), &named, statFlags) == 0 && opened &&
           identityOf(named) == *opened;
}

enum class Step { opened, again, failed, untrustedLink };

struct Opening {
    Step step = Step::failed;
    int descriptor = -1;
    bool created = false;
};

// The entry `entry` of `directory`, opened for writing: created when it is missing, followed when
// it is a link that the rule in output_file.h trusts.
Opening openEntry(int directory, const std::string& entry, int flags) {
    const char* name = entry.c_str();
    int descriptor = retryingInterrupted(
        [&] { return openat(directory, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666); });
    if (descriptor >= 0) {
        return {Step::opened, descriptor, true};
    }
    if (errno != EEXIST) {
        return {};
    }
    descriptor = retryingInterrupted([&] { return openat(directory, name, flags | O_NOFOLLOW); });
    if (descriptor >= 0) {
        return {Step::opened, descriptor, false};
    }
    if (errno == ENOENT) {
        return {Step::again};
    }
    if (errno != ELOOP) {
        return {};
    }
    struct stat link {};
    struct stat holder {};
    if (fstatat(directory, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
        return {Step::again};
    }
    if (fstat(directory, &holder) != 0) {
        return {};
    }
    if (link.st_uid != geteuid() && link.st_uid != holder.st_uid) {
        return {Step::untrustedLink};
    }
    descriptor =
        retryingInterrupted([&] { return openat(directory, name, flags | O_CREAT, 0666); });
    if (descriptor < 0) {
        return {};
    }
    // The link that was judged must be the one that was followed.
    struct stat followed {};
    if (fstatat(directory, name, &followed, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(followed) != identityOf(link) || followed.st_uid != link.st_uid) {
        ::close(descriptor);
        return {Step::again};
    }
    return {Step::opened, descriptor, false};
}

// The absolute name of the open file as the system knows it; empty when it does not tell.
std::string nameOfDescriptor(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    std::string name(4096, '\0');
    const ssize_t length = readlink(link.c_str(), name.data(), name.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= name.size() || name[0] != '/') {
        return {};
    }
    name.resize(static_cast<std::size_t>(length));
    return name;
}

}  // namespace

bool OutputFile::isOpen() const {
    return descriptor_ >= 0;
}

bool OutputFile::close() {
    markWritten();
    closeDescriptor(directory_);
    closeDescriptor(replacementDirectory_);
    if (!isOpen()) {
        return !failed_;
    }
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
    failed_ = failed_ || !closed;
    return !failed_;
}

OutputFile::OpenResult OutputFile::hold(const std::string& name, bool append) {
    release();
    failed_ = false;
    append_ = append;
    replaceable_ = true;
    const auto [directoryName, entry] = directoryAndEntry(name);
    if (entry.empty()) {
        return OpenResult::failed;
    }
    directory_ = openDirectory(directoryName);
    if (directory_ < 0) {
        return OpenResult::failed;
    }
    entry_ = entry;
    // No O_TRUNC: the file may be another program's until the lock says otherwise.
    const int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0);
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        const Opening opening = openEntry(directory_, entry_, flags);
        if (opening.step == Step::again) {
            continue;
        }
        if (opening.step != Step::opened) {
            close();
            failed_ = false;
            return opening.step == Step::untrustedLink ? OpenResult::untrustedLink
                                                       : OpenResult::failed;
        }
        descriptor_ = opening.descriptor;
        regular_ = isRegularDescriptor(descriptor_);
        if (!regular_) {
            return OpenResult::opened;
        }
        // A file system without flock support leaves the file unlocked rather than unwritable.
        if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close();
            failed_ = false;
            return OpenResult::lockedByAnother;
        }
        // The lock may have been had on a file that another program's replacement has just
        // taken off the name; then the name leads to the file that now holds the lock.
        if (!entryLeadsTo(directory_, entry_, descriptor_, 0)) {
            closeDescriptor(descriptor_);
            continue;
        }
        if (opening.created && entry_.size() < sizeof(PendingRemoval::entry) &&
            (pendingSlot_ = freePendingSlot()) >= 0) {
            PendingRemoval& pending = pendingRemovals[pendingSlot_];
            pending.directory = directory_;
            std::memcpy(pending.entry, entry_.c_str(), entry_.size() + 1);
            pending.identity = identityOfDescriptor(descriptor_).value_or(FileIdentity{});
            pending.armed.store(true, std::memory_order_release);
        }
        return OpenResult::opened;
    }
    close();
    failed_ = false;
    return OpenResult::failed;
}

bool OutputFile::startWriting() {
    markWritten();
    if (!isRegularFile()) {
        return isOpen();
    }
    return append_ || (ftruncate(descriptor_, 0) == 0 && lseek(descriptor_, 0, SEEK_SET) == 0);
}

std::optional<FileIdentity> OutputFile::identity() const {
    return isOpen() ? identityOfDescriptor(descriptor_) : std::nullopt;
}

std::uint64_t OutputFile::allocatedBytes() const {
    struct stat status {};
    if (!isOpen() || fstat(descriptor_, &status) != 0) {
        return 0;
    }
    constexpr std::uint64_t bytesPerBlock = 512;  // st_blocks counts 512-byte units
    return static_cast<std::uint64_t>(status.st_blocks) * bytesPerBlock;
}

std::optional<std::int64_t> OutputFile::length() const {
    struct stat status {};
    if (!isRegularFile() || fstat(descriptor_, &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::optional<FileSystemRoom> OutputFile::room() const {
    struct stat status {};
    struct statvfs fileSystem {};
    if (!isOpen() || fstat(descriptor_, &status) != 0 || fstatvfs(descriptor_, &fileSystem) != 0 ||
        fileSystem.f_blocks == 0) {
        // A file system that reports no size at all tells nothing about its room.
        return std::nullopt;
    }
    return FileSystemRoom{static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(fileSystem.f_bavail) * fileSystem.f_frsize};
}

bool OutputFile::replaceBesideIt(const void* data, std::int64_t bytes) {
    struct stat held {};
    if (fstat(descriptor_, &held) != 0 || held.st_nlink != 1) {
        replaceable_ = false;
        return false;
    }
    if (replacementDirectory_ < 0) {
        if (entryLeadsTo(directory_, entry_, descriptor_, AT_SYMLINK_NOFOLLOW)) {
            replacementDirectory_ = fcntl(directory_, F_DUPFD_CLOEXEC, 0);
            replacementEntry_ = entry_;
        } else {
            // The name is a link: the replacement belongs beside the file it leads to.
            const auto [directoryName, entry] = directoryAndEntry(nameOfDescriptor(descriptor_));
            replacementDirectory_ = entry.empty() ? -1 : openDirectory(directoryName);
            replacementEntry_ = entry;
        }
        if (replacementDirectory_ < 0 || !entryLeadsTo(replacementDirectory_, replacementEntry_,
                                                       descriptor_, AT_SYMLINK_NOFOLLOW)) {
            replaceable_ = false;
            return false;
        }
    }
    std::string name;
    int replacement = -1;
    for (int attempt = 0; attempt < openAttempts && replacement < 0; ++attempt) {
        name = replacementEntry_ + ".tarvix-" + std::to_string(getpid()) + "-" +
               std::to_string(replacementCounter++);
        replacement = retryingInterrupted([&] {
            return openat(replacementDirectory_, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (replacement < 0 && errno != EEXIST) {
            break;
        }
    }
    if (replacement < 0) {
        replaceable_ = false;
        return false;
    }
    // The replacement takes the lock before it takes the name, and keeps the file's access
    // rights, and its owner where the caller may give it.
    flock(replacement, LOCK_EX | LOCK_NB);
    const bool ownerKept = fchown(replacement, held.st_uid, held.st_gid) == 0;
    fchmod(replacement, held.st_mode & (ownerKept ? 07777 : 0777));
    const bool written = writeAllTo(replacement, data, bytes);
    // A rename that the directory refuses (the sticky bit over another user's file) leaves the
    // file to be written in place.
    if (!written || renameat(replacementDirectory_, name.c_str(), replacementDirectory_,
                             replacementEntry_.c_str()) != 0) {
        replaceable_ = !written;
        unlinkat(replacementDirectory_, name.c_str(), 0);
        ::close(replacement);
        return false;
    }
    ::close(std::exchange(descriptor_, replacement));
    return true;
}

bool OutputFile::rewriteInPlace(const void* data, std::int64_t bytes) {
    const bool rewritten = lseek(descriptor_, 0, SEEK_SET) == 0 &&
                           writeAllTo(descriptor_, data, bytes) &&
                           ftruncate(descriptor_, static_cast<off_t>(bytes)) == 0;
    failed_ = failed_ || !rewritten;
    return rewritten;
}

std::int64_t OutputFile::writeOnce(const char* data, std::int64_t bytes) {
    return retryingInterrupted(
        [&] { return ::write(descriptor_, data, static_cast<std::size_t>(bytes)); });
}

namespace {
std::optional<FileIdentity> regularIdentityOfDescriptor(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return identityOf(status);
}
}  // namespace

std::optional<FileIdentity> regularFileIdentity(const std::string& name) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return identityOf(status);
}

std::optional<FileIdentity> standardOutputFile() {
    return regularIdentityOfDescriptor(STDOUT_FILENO);
}

std::optional<FileIdentity> standardErrorFile() {
    return regularIdentityOfDescriptor(STDERR_FILENO);
}

void removeFilesNotYetWritten() {
    // Only calls that are safe in a signal handler: atomics on lock-free flags, fstatat, unlinkat.
    for (PendingRemoval& pending : pendingRemovals) {
        if (!pending.armed.exchange(false, std::memory_order_acq_rel)) {
            continue;
        }
        struct stat status {};
        if (fstatat(pending.directory, pending.entry, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            identityOf(status) == pending.identity) {
            unlinkat(pending.directory, pending.entry, 0);
        }
    }
}

#endif

}  // namespace platform
