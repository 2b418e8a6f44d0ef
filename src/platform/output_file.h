// An output file with one writer at a time.
//
// The file is opened without changing a byte of it, then locked for exclusive writing, and only
// then truncated or positioned at its end. A second program that finds the lock taken leaves
// the file as it is, so a file never holds a mix of two programs' output. On Linux the lock is
// flock's, held until the file is closed; on Windows the file is opened without write sharing.
// Only regular files are locked and truncated: a device or a pipe in the file's place is
// written as it is, as many writers as there are.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class OutputFile {
  public:
    enum class OpenResult { opened, lockedByAnother, failed };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    // Opens `name` for writing, creating it when it is missing, and takes its lock; then
    // empties it, or with `append` places the write position at its end.
    OpenResult open(const std::string& name, bool append);

    bool isOpen() const;

    // Writes all `bytes`; false when the system refuses any of them. After a failure every
    // further write fails too.
    bool write(const void* data, std::int64_t bytes);

    // Closes the file, which releases its lock. False when the close or any write failed.
    bool close();

  private:
    void release();
    // One system write of at most 1 GiB: the bytes written, or -1 on failure.
    std::int64_t writeOnce(const char* data, std::int64_t bytes);

#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
    bool failed_ = false;
};

}  // namespace platform
