// A file of the call, opened for reading without ever blocking: opened non-blocking and examined
// before a byte is read, so that a FIFO, a device or a socket in its place is refused at once
// rather than waited for or read without end. Read at any offset, by any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/input_file.h"

namespace verify {

// A file that cannot be checked, with the German line that says why.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DataFile {
  public:
    // `name` in `directory`. Throws FileError where it cannot be opened or is no regular file;
    // the line names the directory.
    DataFile(const std::filesystem::path& directory, const std::string& name);

    std::uint64_t size() const { return file_.size(); }
    // Fills `into` from `offset` on as far as the file goes; the count read. Throws FileError.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) const;

  private:
    platform::InputFile file_;
    std::string name_;
};

// "mt.dat im Verzeichnis ../x", escaped for the console (printable.h).
std::string placeOf(const std::string& name, const std::filesystem::path& directory);

}  // namespace verify
