/*
 * Reads files through a POSIX descriptor that InputFile owns from a successful open until its
 * destructor. Opening does not block and records the kind and size, so a caller can refuse the
 * file before reading. For a stream, waitForBytes then restores blocking reads before readNext;
 * readAt serves regular files and leaves the descriptor's own position alone.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/whole_transfer.h"

namespace platform {
namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::directory;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::fifo;
    }
    if (S_ISCHR(mode)) {
        return FileKind::characterDevice;
    }
    if (S_ISBLK(mode)) {
        return FileKind::blockDevice;
    }
    if (S_ISSOCK(mode)) {
        return FileKind::socket;
    }
    return FileKind::other;
}

}  // namespace

InputFile::~InputFile() {
    if (file_) {
        close(*file_);
    }
}

std::optional<std::string> InputFile::open(const std::string& name) {
    // Without O_NONBLOCK, opening a FIFO waits for its writer.
    const int file = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        // Saved because the stat below may overwrite errno, and the caller needs the reason why
        // opening failed.
        const int error = errno;
        struct stat status {};
        if (stat(name.c_str(), &status) == 0) {
            kind_ = kindOf(status.st_mode);
        }
        return std::strerror(error);
    }
    struct stat status {};
    // Asks the descriptor, not the name, which may point to another file by now.
    if (fstat(file, &status) != 0) {
        const int error = errno;
        close(file);
        return std::strerror(error);
    }
    // Owned by the object from here on; the failure path above had to close the descriptor itself.
    file_ = file;
    kind_ = kindOf(status.st_mode);
    size_ = kind_ == FileKind::regular ? static_cast<std::uint64_t>(status.st_size) : 0;
    return std::nullopt;
}

std::optional<std::string> InputFile::waitForBytes() {
    const int flags = fcntl(*file_, F_GETFL);
    // Clears just this one flag and keeps the others.
    if (flags < 0 || fcntl(*file_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

// Repeats short reads until the span is full or the file ends: 100 bytes wanted at offset 950 of a
// 1000-byte file bring 50, then 0, and the result is 50 without a failure.
ReadResult InputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
    ReadResult result;
    while (result.bytes < into.size()) {
        const ssize_t count = retryingInterrupted([&] {
            return pread(*file_, into.data() + result.bytes, into.size() - result.bytes,
                         static_cast<off_t>(offset + result.bytes));
        });
        if (count == 0) {
            break;
        }
        if (count < 0) {
            // Bytes read before the error stay counted beside the failure.
            result.failure = std::strerror(errno);
            break;
        }
        result.bytes += static_cast<std::size_t>(count);
    }
    return result;
}

ReadResult InputFile::readNext(std::span<char> into) {
    const ssize_t count =
        retryingInterrupted([&] { return read(*file_, into.data(), into.size()); });
    if (count < 0) {
        return {0, std::strerror(errno)};
    }
    return {static_cast<std::size_t>(count), {}};
}

}  // namespace platform
