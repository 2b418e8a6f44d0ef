/*
 * Turns arbitrary bytes and doubles into text that a JSON document can hold. jsonString first
 * passes its input through validUtf8, which walks it one sequence at a time with
 * utf8SequenceLength, and then escapes what JSON cannot take as it is. The functions share no
 * state and report no errors: bad bytes become U+FFFD, and numbers without a JSON form become
 * null.
 */
#include "tarvix/common/json_strings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvix {
namespace {
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `text[at]`, 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The range of the second byte settles these cases: E0 80 80 fails because 0x80 is below
        // 0xA0, while E0 A0 80 passes.
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end: a three-byte lead
    // at index 2 of a 3-byte text gives 5 > 3.
    if (at + length > text.size()) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}
}  // namespace

std::string validUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            valid += replacementCharacter;
            // Skips just the one byte, so E2 82 cut off at the end of the text becomes two
            // replacement characters.
            ++at;
        } else {
            valid.append(text.substr(at, length));
            at += length;
        }
    }
    return valid;
}

std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    // Every byte above 0x7F is part of a valid sequence now, which JSON takes as it is.
    for (const char c : validUtf8(text)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            // Room for the six characters of an escape and the closing null. c is below 0x80 here,
            // so the cast cannot extend a sign.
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
    // to_chars ignores the locale, so the decimal separator stays a point. It writes no closing
    // null, hence the string is built from the range.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

}  // namespace tarvix
