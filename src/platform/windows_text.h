// Text between the program's UTF-8 and the wide characters of the Windows system, for the
// Windows files of the platform layer.
#pragma once

#include <optional>
#include <string>

#include "platform/windows_names.h"

namespace platform {

// `utf8` in the system's wide characters; none where it is no UTF-8.
std::optional<std::wstring> wideText(const std::string& utf8);

// The system's words for `error` (GetLastError's), in UTF-8, without the full stop and the line
// end that the system ends them with, which the program's lines add themselves.
std::string systemErrorText(DWORD error);

}  // namespace platform
