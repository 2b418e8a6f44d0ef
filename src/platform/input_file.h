// A file opened for reading without ever waiting at its opening: a FIFO without a writer or a
// device opens at once, so that the caller can see what it opened before it reads a byte, and
// refuse what is no regular file rather than wait for it or read it without end. A regular file
// is read at any offset, by any thread; a stream is read as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file_writes.h"

namespace platform {

enum class FileKind { regular, directory, fifo, characterDevice, blockDevice, socket, other };

// How many bytes a read brought, or the system's words for why it failed.
struct ReadResult {
    std::size_t bytes = 0;
    // Empty: the read succeeded; at the file's end with 0 bytes.
    std::string failure;
};

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `name`, given in UTF-8, for reading. The system's words for why it failed, or none.
    // Where the name could not be opened, kind() still says what it is when the system tells (a
    // socket, which cannot be opened at all).
    std::optional<std::string> open(const std::string& name);

    // What the open file, or the name that could not be opened, is; none where not known.
    std::optional<FileKind> kind() const { return kind_; }
    // The size of an open regular file.
    std::uint64_t size() const { return size_; }

    // From now on every read waits for bytes, as long as a pipe's writer may send some. The
    // system's words where it refuses, or none.
    std::optional<std::string> waitForBytes();

    // Into `into` from `offset` on, as far as the regular file goes.
    ReadResult readAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
    // The next bytes of the file as it goes.
    ReadResult readNext(std::span<char> into);

  private:
    std::optional<SystemFile> file_;
    std::optional<FileKind> kind_;
    std::uint64_t size_ = 0;
};

}  // namespace platform
