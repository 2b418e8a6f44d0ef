#include "platform/console.h"

#include <cstdint>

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
            // For "ä", the bytes C3 A4, 0x03 << 6 gives 0xC0 and the trail adds 0x24, which makes
            // 0xE4.
            const std::uint32_t codePoint = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
            // The range starts at 0xA0 because Windows-1252 does not follow Latin-1 from 0x80 to
            // 0x9F.
            const bool singleByte = codePoint >= 0xA0 && codePoint <= 0xFF;
            bytes.push_back(singleByte ? static_cast<char>(codePoint) : '?');
            i += 2;
            continue;
        }
        // Takes the continuation bytes along with the lead, so that a three-byte character such as
        // E2 86 92 gives one '?' and not three. The length starts at 1, so the outer loop moves on
        // even at a stray byte.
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

void printLine(std::ostream& stream, std::string_view utf8) {
    // One write for the text and its line end: lines that two threads print at once stay whole.
    stream << consoleText(utf8) + '\n' << std::flush;
}

}  // namespace platform
