// Text for the wide calls of Windows, which take file names as UTF-16: Windows' own files alone.
#pragma once

#include <optional>
#include <string>

namespace platform {

// `utf8` in UTF-16; none when it is no valid UTF-8, which names no file.
std::optional<std::wstring> wideText(const std::string& utf8);

}  // namespace platform
