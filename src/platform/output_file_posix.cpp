#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_writes.h"
#include "platform/removal_registry.h"
#include "platform/whole_transfer.h"

namespace platform {
namespace {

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
    return system_.file >= 0;
}

bool OutputFile::closeHeldFile() {
    closeDescriptor(system_.directory);
    closeDescriptor(system_.replacementDirectory);
    return !isOpen() || ::close(std::exchange(system_.file, -1)) == 0;
}

OutputFile::OpenResult OutputFile::openAndLock(const std::string& name) {
    const auto [directoryName, entry] = directoryAndEntry(name);
    if (entry.empty()) {
        return OpenResult::failed;
    }
    system_.directory = openDirectory(directoryName);
    if (system_.directory < 0) {
        return OpenResult::failed;
    }
    system_.entry = entry;
    // No O_TRUNC: the file may be another program's until the lock says otherwise.
    const int flags = O_WRONLY | O_CLOEXEC | (append_ ? O_APPEND : 0);
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        const Opening opening = openEntry(system_.directory, system_.entry, flags);
        if (opening.step == Step::again) {
            continue;
        }
        if (opening.step != Step::opened) {
            closeAndConfirmWrites();
            failed_ = false;
            return opening.step == Step::untrustedLink ? OpenResult::untrustedLink
                                                       : OpenResult::failed;
        }
        system_.file = opening.descriptor;
        regular_ = isRegularDescriptor(system_.file);
        if (!regular_) {
            return OpenResult::opened;
        }
        // A file system without flock support leaves the file unlocked rather than unwritable.
        if (flock(system_.file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            closeAndConfirmWrites();
            failed_ = false;
            return OpenResult::lockedByAnother;
        }
        // The lock may have been had on a file that another program's replacement has just
        // taken off the name; then the name leads to the file that now holds the lock.
        if (!entryLeadsTo(system_.directory, system_.entry, system_.file, 0)) {
            closeDescriptor(system_.file);
            continue;
        }
        if (opening.created && system_.entry.size() < sizeof(CreatedFile::entry)) {
            CreatedFile created;
            created.directory = system_.directory;
            std::memcpy(created.entry, system_.entry.c_str(), system_.entry.size() + 1);
            created.identity = identityOfDescriptor(system_.file).value_or(FileIdentity{});
            removalSlot_ = enterForRemoval(created);
        }
        return OpenResult::opened;
    }
    closeAndConfirmWrites();
    failed_ = false;
    return OpenResult::failed;
}

bool OutputFile::startWriting() {
    keepOnEarlyEnd();
    if (!isRegularFile()) {
        return isOpen();
    }
    return append_ || (ftruncate(system_.file, 0) == 0 && lseek(system_.file, 0, SEEK_SET) == 0);
}

std::optional<FileIdentity> OutputFile::identity() const {
    return isOpen() ? identityOfDescriptor(system_.file) : std::nullopt;
}

std::uint64_t OutputFile::allocatedBytes() const {
    struct stat status {};
    if (!isOpen() || fstat(system_.file, &status) != 0) {
        return 0;
    }
    constexpr std::uint64_t bytesPerBlock = 512;  // st_blocks counts 512-byte units
    return static_cast<std::uint64_t>(status.st_blocks) * bytesPerBlock;
}

std::optional<std::int64_t> OutputFile::length() const {
    struct stat status {};
    if (!isRegularFile() || fstat(system_.file, &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::optional<FileSystemRoom> OutputFile::room() const {
    struct stat status {};
    struct statvfs fileSystem {};
    if (!isOpen() || fstat(system_.file, &status) != 0 ||
        fstatvfs(system_.file, &fileSystem) != 0 || fileSystem.f_blocks == 0) {
        // A file system that reports no size at all tells nothing about its room.
        return std::nullopt;
    }
    return FileSystemRoom{static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(fileSystem.f_bavail) * fileSystem.f_frsize};
}

bool OutputFile::replaceBesideIt(const void* data, std::int64_t bytes) {
    struct stat held {};
    if (fstat(system_.file, &held) != 0 || held.st_nlink != 1) {
        replaceable_ = false;
        return false;
    }
    if (system_.replacementDirectory < 0) {
        if (entryLeadsTo(system_.directory, system_.entry, system_.file, AT_SYMLINK_NOFOLLOW)) {
            system_.replacementDirectory = fcntl(system_.directory, F_DUPFD_CLOEXEC, 0);
            system_.replacementEntry = system_.entry;
        } else {
            // The name is a link: the replacement belongs beside the file it leads to.
            const auto [directoryName, entry] = directoryAndEntry(nameOfDescriptor(system_.file));
            system_.replacementDirectory = entry.empty() ? -1 : openDirectory(directoryName);
            system_.replacementEntry = entry;
        }
        if (system_.replacementDirectory < 0 ||
            !entryLeadsTo(system_.replacementDirectory, system_.replacementEntry, system_.file,
                          AT_SYMLINK_NOFOLLOW)) {
            replaceable_ = false;
            return false;
        }
    }
    std::string name;
    int replacement = -1;
    for (int attempt = 0; attempt < openAttempts && replacement < 0; ++attempt) {
        name =
            system_.replacementEntry + nextReplacementSuffix(static_cast<std::uint64_t>(getpid()));
        replacement = retryingInterrupted([&] {
            return openat(system_.replacementDirectory, name.c_str(),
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
    const bool written = writeAll(replacement, data, bytes);
    // A rename that the directory refuses (the sticky bit over another user's file) leaves the
    // file to be written in place.
    if (!written || renameat(system_.replacementDirectory, name.c_str(),
                             system_.replacementDirectory, system_.replacementEntry.c_str()) != 0) {
        replaceable_ = !written;
        unlinkat(system_.replacementDirectory, name.c_str(), 0);
        ::close(replacement);
        return false;
    }
    ::close(std::exchange(system_.file, replacement));
    return true;
}

bool OutputFile::rewriteInPlace(const void* data, std::int64_t bytes) {
    const bool rewritten = lseek(system_.file, 0, SEEK_SET) == 0 &&
                           writeAll(system_.file, data, bytes) &&
                           ftruncate(system_.file, static_cast<off_t>(bytes)) == 0;
    failed_ = failed_ || !rewritten;
    return rewritten;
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

void removeCreatedFile(const CreatedFile& file) {
    // Only calls that are safe in a signal handler: fstatat and unlinkat.
    struct stat status {};
    if (fstatat(file.directory, file.entry, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        identityOf(status) == file.identity) {
        unlinkat(file.directory, file.entry, 0);
    }
}

}  // namespace platform
