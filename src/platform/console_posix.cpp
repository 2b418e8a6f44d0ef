/*
 * Serves the console interface on POSIX systems with file descriptors. The two stream objects
 * double as handles: GetStdHandle gives out their addresses, and WriteConsoleW accepts just those
 * two, turns the wide text into UTF-8 and passes it to writeAll.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cwchar>

#include "platform/file_writes.h"
#include "platform/utf8.h"

namespace platform {

// A terminal there expects UTF-8, which the texts are already.
std::string consoleText(std::string_view utf8) {
    return std::string(utf8);
}

namespace {
// What a standard handle points to: the file descriptor behind it.
struct StandardStream {
    int descriptor;
};
StandardStream standardOutput{STDOUT_FILENO};
StandardStream standardError{STDERR_FILENO};

int descriptorOf(ConsoleStream stream) {
    return stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO;
}
}  // namespace

bool isTerminal(ConsoleStream stream) {
    return ::isatty(descriptorOf(stream)) == 1;
}

int terminalColumns(ConsoleStream stream) {
    winsize size{};
    // The size is asked of a terminal alone; 0 stands for a width that could not be learned.
    if (!isTerminal(stream) || ::ioctl(descriptorOf(stream), TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

HANDLE GetStdHandle(DWORD standardHandle) {
    if (standardHandle == STD_OUTPUT_HANDLE) {
        return &standardOutput;
    }
    if (standardHandle == STD_ERROR_HANDLE) {
        return &standardError;
    }
    return INVALID_HANDLE_VALUE;
}

int lstrlenW(LPCWSTR text) {
    return text == nullptr ? 0 : static_cast<int>(std::wcslen(text));
}

BOOL WriteConsoleW(HANDLE output, const void* text, DWORD count, LPDWORD written,
                   LPVOID /*reserved*/) {
    // Zeroed before the checks, so that both failure returns below leave the count at 0.
    if (written != nullptr) {
        *written = 0;
    }
    if (output != &standardOutput && output != &standardError) {
        return FALSE;
    }
    const auto& stream = *static_cast<const StandardStream*>(output);
    const std::string bytes = wideToUtf8({static_cast<const wchar_t*>(text), count});
    if (!writeAll(stream.descriptor, bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
        return FALSE;
    }
    // Counts wide characters, not the bytes sent: a single é reports 1 although its UTF-8 form
    // takes two bytes.
    if (written != nullptr) {
        *written = count;
    }
    return TRUE;
}

}  // namespace platform
