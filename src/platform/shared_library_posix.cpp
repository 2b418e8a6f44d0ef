#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/shared_library.h"
#include "platform/whole_transfer.h"

namespace platform {
namespace {

// Closes the descriptor when the load is over, whichever way.
class HeldFile {
  public:
    explicit HeldFile(int descriptor) : descriptor_(descriptor) {}
    ~HeldFile() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    int descriptor() const { return descriptor_; }

    // The descriptor, no longer closed here.
    int release() { return std::exchange(descriptor_, -1); }

  private:
    int descriptor_;
};

// Hands every byte of the file to `reader`; the system's reason when a read fails.
std::string readAll(int file, const SharedLibrary::ByteReader& reader) {
    std::array<std::uint8_t, 65536> piece;
    for (;;) {
        const ssize_t count =
            retryingInterrupted([&] { return read(file, piece.data(), piece.size()); });
        if (count < 0) {
            return std::strerror(errno);
        }
        if (count == 0) {
            return {};
        }
        reader(std::span(piece.data(), static_cast<std::size_t>(count)));
    }
}

}  // namespace

std::variant<std::unique_ptr<SharedLibrary>, std::string> SharedLibrary::load(
    const std::string& path, const ByteReader& reader, const LoadGate& gate) {
    // Without blocking, so that a FIFO in the library's place is refused instead of waited for.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        return std::string(std::strerror(errno));
    }
    HeldFile file(descriptor);
    struct stat status {};
    if (fstat(file.descriptor(), &status) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::string("keine reguläre Datei");
    }
    if (std::string failure = readAll(file.descriptor(), reader); !failure.empty()) {
        return failure;
    }
    if (gate) {
        gate();
    }
    // The descriptor's own name in /proc leads to the file read, not to whatever the path leads to
    // by now. RTLD_NOW binds every symbol at once; RTLD_LOCAL keeps the library's symbols from
    // those of a library loaded after it.
    const std::string held = "/proc/self/fd/" + std::to_string(file.descriptor());
    // A library that an unload left in place (one that the loader must keep) would still answer
    // to the name: it is not taken for this file.
    if (void* earlier = dlopen(held.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        dlclose(earlier);
        return std::string("unter ") + held + " ist schon eine andere Bibliothek geladen";
    }
    void* handle = dlopen(held.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        std::string reason = error != nullptr ? error : "dlopen";
        if (reason.starts_with(held + ": ")) {
            reason.erase(0, held.size() + 2);
        }
        return reason;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, file.release()));
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
    close(heldFile_);
}

SharedLibrary::Function SharedLibrary::function(const char* name) const {
    return reinterpret_cast<Function>(dlsym(handle_, name));
}

}  // namespace platform
