/*
 * Turns the name into valid UTF-8 first, then walks it byte by byte, escaping each sequence that
 * controlBytesAt measures and copying the rest.
 */
#include "tarvix-verify/printable.h"

#include <cstdio>

#include "platform/utf8.h"

namespace verify {
namespace {

// The bytes of the control character or separator at `at` of valid UTF-8, 0 for any other.
std::size_t controlBytesAt(std::string_view text, std::size_t at) {
    // Reads past the end give 0, which matches no second or third byte tested below.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(at);
    if (lead < 0x20 || lead == 0x7F || lead == '\\') {
        return 1;
    }
    if (lead == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) {
        return 2;
    }
    if (lead == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

}  // namespace

std::string printable(std::string_view name) {
    const std::string valid = platform::validUtf8(name);
    std::string shown;
    shown.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size();) {
        const std::size_t control = controlBytesAt(valid, at);
        if (control == 0) {
            // An ordinary character's continuation bytes also pass here singly; at 0x80 to 0xBF
            // they equal none of the lead bytes tested.
            shown += valid[at++];
            continue;
        }
        for (const std::size_t end = at + control; at < end; ++at) {
            // Backslash, x, two digits and the terminating zero; U+0085, bytes C2 85, takes two
            // rounds and becomes \xC2\x85.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned char>(valid[at]));
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace verify
