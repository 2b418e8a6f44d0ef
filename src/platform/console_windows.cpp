#include "platform/console.h"

#include "platform/file_writes.h"
#include "platform/utf8.h"

namespace platform {

// The console shows the program's output in the Windows-1252 code page.
std::string consoleText(std::string_view utf8) {
    return utf8ToWindows1252(utf8);
}

namespace {
HANDLE handleOf(ConsoleStream stream) {
    return ::GetStdHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
}  // namespace

bool isTerminal(ConsoleStream stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

int terminalColumns(ConsoleStream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(handleOf(stream), &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

BOOL WriteConsoleW(HANDLE output, const void* text, DWORD count, LPDWORD written, LPVOID reserved) {
    if (::WriteConsoleW(output, text, count, written, reserved)) {
        return TRUE;
    }
    // A console that refused the write would show bytes as garbage; only a handle that is no
    // console at all (a file or a pipe) gets the line as UTF-8.
    DWORD mode = 0;
    if (::GetConsoleMode(output, &mode)) {
        return FALSE;
    }
    const std::string bytes = wideToUtf8({static_cast<const wchar_t*>(text), count});
    if (!writeAll(output, bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
        return FALSE;
    }
    if (written != nullptr) {
        *written = count;
    }
    return TRUE;
}

}  // namespace platform
