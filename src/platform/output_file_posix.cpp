#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/file_writes.h"
#include "platform/interruptions.h"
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

// The entry `entry` of `directory`, created for writing; `again` when it exists.
Opening createEntry(int directory, const std::string& entry, int flags) {
    const int descriptor = retryingInterrupted([&] {
        return openat(directory, entry.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    });
    if (descriptor >= 0) {
        return {Step::opened, descriptor, true};
    }
    return {errno == EEXIST ? Step::again : Step::failed};
}

// The existing entry `entry` of `directory`, opened for writing: followed when it is a link that
// the rule in output_file.h trusts; `again` when it has gone meanwhile.
Opening openExistingEntry(int directory, const std::string& entry, int flags) {
    const char* name = entry.c_str();
    int descriptor =
        retryingInterrupted([&] { return openat(directory, name, flags | O_NOFOLLOW); });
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

// The mark of a file that a process created and has not used yet: the process's number.
constexpr const char* creatorMark = "user.tarvix.unused";

void markCreator(int descriptor) {
    const std::string process = std::to_string(getpid());
    // A file system without user attributes keeps no mark; its files are never taken for
    // leftovers.
    fsetxattr(descriptor, creatorMark, process.data(), process.size(), 0);
}

// The process that marked the file, when it carries a mark.
std::optional<pid_t> markingProcess(int descriptor) {
    char text[24] = {};
    const ssize_t length = fgetxattr(descriptor, creatorMark, text, sizeof text - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long process = std::strtol(text, &end, 10);
    if (end != text + length || process <= 0) {
        return std::nullopt;
    }
    return static_cast<pid_t>(process);
}

bool processIsGone(pid_t process) {
    return kill(process, 0) != 0 && errno == ESRCH;
}

// What `entry` of `directory` is now, taken as it is (a link is not followed).
enum class Place { theFile, nothing, anotherFile };

Place placeOf(int directory, const std::string& entry, int descriptor) {
    struct stat named {};
    if (fstatat(directory, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Place::nothing : Place::anotherFile;
    }
    return identityOf(named) == identityOfDescriptor(descriptor) ? Place::theFile
                                                                 : Place::anotherFile;
}

// Removes `entry` of `directory` when it is a regular file of the caller's that no one holds a
// lock on and `isLeftover` says is one, judged on the file itself once it is open.
template <typename Judge>
void removeIfLeftover(int directory, const char* entry, const Judge& isLeftover) {
    const int file = retryingInterrupted(
        [&] { return openat(directory, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (file < 0) {
        return;
    }
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        isLeftover(file, status) && flock(file, LOCK_EX | LOCK_NB) == 0 &&
        placeOf(directory, entry, file) == Place::theFile) {
        unlinkat(directory, entry, 0);
    }
    ::close(file);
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
        // From the moment a file is made until it is entered for removal an interruption waits,
        // so that none can leave it behind. Opening an existing name may wait for ever (a FIFO
        // without a reader), so that goes on without.
        std::optional<DeferredInterruptions> untilEntered(std::in_place);
        Opening opening = createEntry(system_.directory, system_.entry, flags);
        if (opening.step == Step::again) {
            untilEntered.reset();
            opening = openExistingEntry(system_.directory, system_.entry, flags);
        }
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
        if (opening.created) {
            enterCreatedFile();
        } else {
            // A file that a killed process made and never used: this call uses it now.
            system_.marked = markingProcess(system_.file).has_value();
        }
        return OpenResult::opened;
    }
    closeAndConfirmWrites();
    failed_ = false;
    return OpenResult::failed;
}

void OutputFile::enterCreatedFile() {
    if (system_.entry.size() < sizeof(CreatedFile::entry)) {
        CreatedFile created;
        created.directory = system_.directory;
        std::memcpy(created.entry, system_.entry.c_str(), system_.entry.size() + 1);
        created.identity = identityOfDescriptor(system_.file).value_or(FileIdentity{});
        removalSlot_ = enterForRemoval(created);
    }
    markCreator(system_.file);
    system_.marked = true;
}

void OutputFile::dropCreatorMark() {
    if (std::exchange(system_.marked, false) && isOpen()) {
        fremovexattr(system_.file, creatorMark);
    }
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
    // A file of several names would be split; one of none has lost its only name to another
    // program, and gets it again below.
    if (fstat(system_.file, &held) != 0 || held.st_nlink > 1) {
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
        removeLeftoverReplacements();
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
    const int directory = system_.replacementDirectory;
    const char* target = system_.replacementEntry.c_str();
    bool named = false;
    if (written) {
        switch (placeOf(directory, target, system_.file)) {
            case Place::theFile:
                // A rename that the directory refuses (the sticky bit over another user's file)
                // leaves the file to be written in place.
                named = renameat(directory, name.c_str(), directory, target) == 0;
                replaceable_ = named;
                break;
            case Place::nothing:
                // Linked, not renamed: a file that another program puts there meanwhile stays.
                named = linkat(directory, name.c_str(), directory, target, 0) == 0;
                if (named) {
                    unlinkat(directory, name.c_str(), 0);
                }
                break;
            case Place::anotherFile:
                break;
        }
    }
    if (!named) {
        unlinkat(directory, name.c_str(), 0);
        ::close(replacement);
        return false;
    }
    ::close(std::exchange(system_.file, replacement));
    return true;
}

void OutputFile::removeLeftoverReplacements() const {
    const std::string prefix = system_.replacementEntry + ".tarvix-";
    const int listed =
        openat(system_.replacementDirectory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        // NAME.tarvix-PROCESS-COUNTER, of a process that no longer exists.
        const std::string_view found(entry->d_name);
        if (found.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::string_view rest = found.substr(prefix.size());
        const auto dash = rest.find('-');
        pid_t process = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), process);
        const bool shaped =
            dash != std::string_view::npos && error == std::errc() && process > 0 &&
            end == rest.data() + dash && dash + 1 < rest.size() &&
            rest.substr(dash + 1).find_first_not_of("0123456789") == std::string_view::npos;
        if (!shaped || !processIsGone(process)) {
            continue;
        }
        removeIfLeftover(system_.replacementDirectory, entry->d_name,
                         [](int, const struct stat&) { return true; });
    }
    closedir(entries);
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

std::optional<FileIdentity> standardInputFile() {
    return regularIdentityOfDescriptor(STDIN_FILENO);
}

std::optional<FileIdentity> standardOutputFile() {
    return regularIdentityOfDescriptor(STDOUT_FILENO);
}

std::optional<FileIdentity> standardErrorFile() {
    return regularIdentityOfDescriptor(STDERR_FILENO);
}

void removeLeftovers(const std::string& directory, const std::vector<std::string>& names) {
    const int held = openDirectory(directory);
    if (held < 0) {
        return;
    }
    for (const std::string& name : names) {
        removeIfLeftover(held, name.c_str(), [](int file, const struct stat& status) {
            const auto creator = markingProcess(file);
            return status.st_size == 0 && creator && processIsGone(*creator);
        });
    }
    ::close(held);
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
