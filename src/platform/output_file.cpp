#include "platform/output_file.h"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include "platform/windows_names.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

OutputFile::~OutputFile() {
    release();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
    *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        release();
#ifdef _WIN32
        handle_ = std::exchange(other.handle_, nullptr);
#else
        descriptor_ = std::exchange(other.descriptor_, -1);
#endif
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

bool OutputFile::close() {
    if (!isOpen()) {
        return !failed_;
    }
#ifdef _WIN32
    const bool closed = CloseHandle(std::exchange(handle_, nullptr)) != 0;
#else
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
#endif
    failed_ = failed_ || !closed;
    return !failed_;
}

bool OutputFile::write(const void* data, std::int64_t bytes) {
    // Both systems take less than 2 GiB in one call; pieces of 1 GiB stay below that.
    constexpr std::int64_t pieceSize = std::int64_t{1} << 30;
    const auto* next = static_cast<const char*>(data);
    while (!failed_ && bytes > 0) {
        const std::int64_t written = isOpen() ? writeOnce(next, std::min(bytes, pieceSize)) : -1;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        next += written;
        bytes -= written;
    }
    return !failed_;
}

void OutputFile::release() {
    if (isOpen()) {
        close();
    }
}

#ifdef _WIN32

bool OutputFile::isOpen() const {
    return handle_ != nullptr;
}

OutputFile::OpenResult OutputFile::open(const std::string& name, bool append) {
    release();
    failed_ = false;
    // Others may read the file while it is written, but no one else may open it for writing.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? OpenResult::lockedByAnother
                                                         : OpenResult::failed;
    }
    handle_ = file;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        LARGE_INTEGER zero{};
        const bool positioned =
            append ? SetFilePointerEx(file, zero, nullptr, FILE_END) != 0 : SetEndOfFile(file) != 0;
        if (!positioned) {
            close();
            return OpenResult::failed;
        }
    }
    return OpenResult::opened;
}

std::int64_t OutputFile::writeOnce(const char* data, std::int64_t bytes) {
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(bytes), &written, nullptr)) {
        return -1;
    }
    return written;
}

#else

namespace {
bool isRegularFile(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}
}  // namespace

bool OutputFile::isOpen() const {
    return descriptor_ >= 0;
}

OutputFile::OpenResult OutputFile::open(const std::string& name, bool append) {
    release();
    failed_ = false;
    // No O_TRUNC: the file may be another program's until the lock says otherwise.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (append) {
        flags |= O_APPEND;
    }
    do {
        descriptor_ = ::open(name.c_str(), flags, 0666);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) {
        return OpenResult::failed;
    }
    if (!isRegularFile(descriptor_)) {
        return OpenResult::opened;
    }
    // A file system without flock support leaves the file unlocked rather than unwritable.
    if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close();
        failed_ = false;
        return OpenResult::lockedByAnother;
    }
    if (!append && ftruncate(descriptor_, 0) != 0) {
        close();
        return OpenResult::failed;
    }
    return OpenResult::opened;
}

std::int64_t OutputFile::writeOnce(const char* data, std::int64_t bytes) {
    for (;;) {
        const ssize_t written = ::write(descriptor_, data, static_cast<std::size_t>(bytes));
        if (written >= 0 || errno != EINTR) {
            return written;
        }
    }
}

#endif

}  // namespace platform
