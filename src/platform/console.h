// Console output: the one place that knows which bytes the console expects.
//
// The benchmark's texts are written in the source as UTF-8. A Windows console shows the program's
// output in the Windows-1252 code page, so on Windows consoleText turns each character into its
// single Windows-1252 byte (the "ä" becomes 0xE4, the "ö" 0xF6). A Linux terminal expects UTF-8
// and would show Windows-1252 bytes as garbage, so there the text passes unchanged.
//
// The support checker writes a wide-character line with the system's wide console write. On
// Windows that is the console's own service; when the handle is no console (output redirected to
// a file or a pipe), where that service fails, the line is written as UTF-8 bytes instead, so that
// redirection does not lose it. Elsewhere the wide console write writes the line as UTF-8 to the
// standard stream behind the handle, which is what a terminal there expects.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/windows_names.h"

namespace platform {

std::string consoleText(std::string_view utf8);

// Writes one line, given in UTF-8, in the console's encoding, then the line end, and flushes, so
// that the line is complete on the console before the next one begins. Text and line end go out
// in one write, so that a line printed by another thread at the same time cannot come between
// them. Every line the programs print goes through here.
void printLine(std::ostream& stream, std::string_view utf8);

// The conversion itself, on every system, for the Windows build and for tests.
std::string utf8ToWindows1252(std::string_view utf8);

// The program's standard streams, for questions about where they lead.
enum class ConsoleStream { output, error };

// Whether the stream leads to a terminal (on Windows a console), rather than a file or a pipe.
bool isTerminal(ConsoleStream stream);

// The width of the terminal that the stream leads to, in columns; 0 when it is no terminal or the
// terminal does not say.
int terminalColumns(ConsoleStream stream);

#ifdef _WIN32
using ::GetStdHandle;
using ::lstrlenW;
#else
// STD_OUTPUT_HANDLE and STD_ERROR_HANDLE; any other request yields INVALID_HANDLE_VALUE.
HANDLE GetStdHandle(DWORD standardHandle);
// Characters before the terminating zero; 0 for a null pointer.
int lstrlenW(LPCWSTR text);
#endif

// Writes `count` wide characters from `text` to `output`. Returns FALSE when nothing could be
// written; `written`, when given, receives the characters written.
BOOL WriteConsoleW(HANDLE output, const void* text, DWORD count, LPDWORD written, LPVOID reserved);

}  // namespace platform
