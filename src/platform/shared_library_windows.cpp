#include <array>

#include "platform/shared_library.h"
#include "platform/windows_names.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

// The system's text for `error`, with its number: Windows' texts are in the system's language.
std::string systemReason(DWORD error) {
    const std::string number = "Fehler " + std::to_string(error);
    const std::string text = systemErrorText(error);
    return text == number ? text : text + ", " + number;
}

// Closes the handle when the load is over, whichever way.
class HeldFile {
  public:
    explicit HeldFile(HANDLE handle) : handle_(handle) {}
    ~HeldFile() { CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    HANDLE handle() const { return handle_; }

  private:
    HANDLE handle_;
};

// Hands every byte of the file to `reader`; the system's reason when a read fails.
std::string readAll(HANDLE file, const SharedLibrary::ByteReader& reader) {
    std::array<std::uint8_t, 65536> piece;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &count, nullptr)) {
            return systemReason(GetLastError());
        }
        if (count == 0) {
            return {};
        }
        reader(std::span(piece.data(), count));
    }
}

// The file's full name: LoadLibrary looks for a name without a directory in the system's
// directories first, where another library of that name may be.
std::wstring fullName(const std::wstring& name) {
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    full.resize(written < length ? written : 0);
    return full.empty() ? name : full;
}

}  // namespace

std::variant<std::unique_ptr<SharedLibrary>, std::string> SharedLibrary::load(
    const std::string& path, const ByteReader& reader, const LoadGate& gate) {
    const auto wide = wideText(path);
    if (!wide || wide->empty()) {
        return std::string("kein gültiger Dateiname");
    }
    // Shared for reading alone: no program can change or rename the file until it is loaded.
    const HANDLE opened = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return systemReason(GetLastError());
    }
    const HeldFile file(opened);
    if (GetFileType(file.handle()) != FILE_TYPE_DISK) {
        return std::string("keine reguläre Datei");
    }
    if (std::string failure = readAll(file.handle(), reader); !failure.empty()) {
        return failure;
    }
    if (gate) {
        gate();
    }
    // No message box for a library that the system cannot load: the reason goes to the caller.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // The libraries that it needs in turn are looked for in its own directory first.
    const HMODULE module =
        LoadLibraryExW(fullName(*wide).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        return systemReason(error);
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(module));
}

SharedLibrary::~SharedLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

SharedLibrary::Function SharedLibrary::function(const char* name) const {
    return reinterpret_cast<Function>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
