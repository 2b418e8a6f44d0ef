#include "platform/console.h"

#include <cstdint>

#include "platform/utf8.h"

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#endif

namespace platform {

std::string utf8ToWindows1252(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The texts use Latin-1 letters only (two-byte sequences up to U+00FF), which keep their
        // code as their Windows-1252 byte. Anything else has no single byte and becomes '?'.
        const bool twoByteSequence = (lead & 0xE0) == 0xC0 && i + 1 < utf8.size();
        if (twoByteSequence) {
            const auto trail = static_cast<unsigned char>(utf8[i + 1]);
            const std::uint32_t codePoint = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
            const bool singleByte = codePoint >= 0xA0 && codePoint <= 0xFF;
            bytes.push_back(singleByte ? static_cast<char>(codePoint) : '?');
            i += 2;
            continue;
        }
        std::size_t length = 1;
        while (i + length < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80) {
            ++length;
        }
        bytes.push_back('?');
        i += length;
    }
    return bytes;
}

std::string consoleText(std::string_view utf8) {
#ifdef _WIN32
    return utf8ToWindows1252(utf8);
#else
    return std::string(utf8);
#endif
}

void printLine(std::ostream& stream, std::string_view utf8) {
    // One write for the text and its line end: lines that two threads print at once stay whole.
    stream << consoleText(utf8) + '\n' << std::flush;
}

#ifdef _WIN32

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
    for (std::size_t offset = 0; offset < bytes.size();) {
        DWORD bytesWritten = 0;
        if (!::WriteFile(output, bytes.data() + offset, static_cast<DWORD>(bytes.size() - offset),
                         &bytesWritten, nullptr) ||
            bytesWritten == 0) {
            return FALSE;
        }
        offset += bytesWritten;
    }
    if (written != nullptr) {
        *written = count;
    }
    return TRUE;
}

#else

namespace {
// What a standard handle points to: the file descriptor behind it.
struct StandardStream {
    int descriptor;
};
StandardStream standardOutput{STDOUT_FILENO};
StandardStream standardError{STDERR_FILENO};

bool writeAll(int descriptor, const std::string& bytes) {
    for (std::size_t offset = 0; offset < bytes.size();) {
        const ssize_t count = ::write(descriptor, bytes.data() + offset, bytes.size() - offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        offset += static_cast<std::size_t>(count);
    }
    return true;
}
}  // namespace

namespace {
int descriptorOf(ConsoleStream stream) {
    return stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO;
}
}  // namespace

bool isTerminal(ConsoleStream stream) {
    return ::isatty(descriptorOf(stream)) == 1;
}

int terminalColumns(ConsoleStream stream) {
    winsize size{};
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
    if (written != nullptr) {
        *written = 0;
    }
    if (output != &standardOutput && output != &standardError) {
        return FALSE;
    }
    const auto& stream = *static_cast<const StandardStream*>(output);
    if (!writeAll(stream.descriptor, wideToUtf8({static_cast<const wchar_t*>(text), count}))) {
        return FALSE;
    }
    if (written != nullptr) {
        *written = count;
    }
    return TRUE;
}

#endif

}  // namespace platform
