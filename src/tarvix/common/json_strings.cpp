/*
 * Turns text and numbers into finished JSON tokens. Text is first made valid UTF-8, then escaped
 * byte by byte; numbers are formatted directly into a local buffer.
 */
#include "tarvix/common/json_strings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/utf8.h"

namespace tarvix {

std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    // Every byte above 0x7F is part of a valid sequence now, which JSON takes as it is.
    for (const char c : platform::validUtf8(text)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string jsonNumber(double number) {
    if (!std::isfinite(number)) {
        return "null";
    }
    char digits[32];
    // to_chars writes no terminator, so the returned end pointer bounds the string.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

}  // namespace tarvix
