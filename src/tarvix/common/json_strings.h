// The forms of strings and numbers in JSON, for every document the programs write: tarvix's
// result files and tarvix-verify's findings.
#pragma once

#include <string>
#include <string_view>

namespace tarvix {

// `text` as a JSON string with its quotes: valid UTF-8 (platform::validUtf8), so that the document
// stays valid whatever a file name or a host name holds, and every control character escaped.
std::string jsonString(std::string_view text);

// The shortest text that reads back as the same double; null when it is not finite.
std::string jsonNumber(double number);

}  // namespace tarvix
