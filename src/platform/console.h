// Console text encoding: the one place that knows which bytes the console expects.
//
// The program's texts are written in the source as UTF-8. A Windows console shows the program's
// output in the Windows-1252 code page, so on Windows consoleText turns each character into its
// single Windows-1252 byte (the "ä" becomes 0xE4, the "ö" 0xF6). A Linux terminal expects UTF-8
// and would show Windows-1252 bytes as garbage, so there the text passes unchanged.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string consoleText(std::string_view utf8);

// The conversion itself, on every system, for the Windows build and for tests.
std::string utf8ToWindows1252(std::string_view utf8);

}  // namespace platform
