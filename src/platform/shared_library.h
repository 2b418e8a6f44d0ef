// A shared library loaded into the program from a file that the user named: a generator of the
// user's own (generators/generator_library.h). dlopen on Linux, LoadLibrary on Windows.
//
// The library is loaded from the file that was read: the file is held open from its first byte
// read to its loading, on Linux loaded through that very descriptor, on Windows held without
// sharing it for writes, so that what the caller learns of the bytes (their hash) is the code
// that runs, whatever another program does to the name meanwhile. Every symbol the library
// needs is bound when it is loaded, so that a missing one is refused then, not in the middle of
// a run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace platform {

class SharedLibrary {
  public:
    // The address of a function, of whatever type: the caller knows it.
    using Function = void (*)();
    // Takes the file's bytes in order, each piece once.
    using ByteReader = std::function<void(std::span<const std::uint8_t> bytes)>;
    // Called once every byte was read and before the library is loaded; what it throws ends the
    // load with nothing of the library run.
    using LoadGate = std::function<void()>;

    // Reads every byte of the file `path` (UTF-8) into `reader`, passes `gate` (where given),
    // then loads the library from it.
    // Either the library or the system's reason, in a few words, why the file could not be
    // read or loaded ("No such file or directory", "keine reguläre Datei", the loader's line).
    static std::variant<std::unique_ptr<SharedLibrary>, std::string> load(
        const std::string& path, const ByteReader& reader, const LoadGate& gate = {});

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // Unloads the library: nothing of it may be in use.
    ~SharedLibrary();

    // The function that the library exports under `name`; null when it exports none.
    Function function(const char* name) const;

  private:
    explicit SharedLibrary(void* handle, int heldFile = -1)
        : handle_(handle), heldFile_(heldFile) {}

    void* handle_;
    // On Linux the descriptor that the library was loaded through, open while it is loaded: the
    // loader knows a library by the name it was loaded by, /proc/self/fd/N, and would take a
    // loaded one for any other file given under the same N.
    int heldFile_;
};

}  // namespace platform
