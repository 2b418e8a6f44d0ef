#include "tarvix-verify/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tarvix-verify/printable.h"

namespace verify {
namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

// What a file that is not a regular one is, for the line that refuses it.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "ein Verzeichnis";
    }
    if (S_ISFIFO(mode)) {
        return "eine FIFO";
    }
    if (S_ISCHR(mode)) {
        return "ein zeichenorientiertes Gerät";
    }
    if (S_ISBLK(mode)) {
        return "ein blockorientiertes Gerät";
    }
    if (S_ISSOCK(mode)) {
        return "ein Socket";
    }
    return "keine Datei, die sich lesen lässt";
}

[[noreturn]] void refuseKind(const std::string& place, mode_t mode) {
    throw FileError("FEHLER: " + place + " ist keine gewöhnliche Datei, sondern " + kindOf(mode) +
                    ".");
}

}  // namespace

std::string placeOf(const std::string& name, const std::filesystem::path& directory) {
    return printable(name) + " im Verzeichnis " + printable(directory.string());
}

DataFile::DataFile(const std::filesystem::path& directory, const std::string& name)
    : name_(placeOf(name, directory)) {
    const std::filesystem::path path = directory / name;
    descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) {
        const int error = errno;
        // A socket cannot be opened at all; say what it is.
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            refuseKind(name_, status.st_mode);
        }
        throw FileError("FEHLER: Öffnen von " + name_ + " fehlgeschlagen: " + systemReason(error) +
                        ".");
    }
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        const int error = errno;
        close(descriptor_);
        throw FileError("FEHLER: Öffnen von " + name_ + " fehlgeschlagen: " + systemReason(error) +
                        ".");
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor_);
        refuseKind(name_, status.st_mode);
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

DataFile::~DataFile() {
    close(descriptor_);
}

std::size_t DataFile::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t count = pread(descriptor_, into.data() + filled, into.size() - filled,
                                    static_cast<off_t>(offset + filled));
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("FEHLER: Lesen von " + name_ +
                            " fehlgeschlagen: " + systemReason(errno) + ".");
        }
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

}  // namespace verify
