/*
 * Encodes code points as UTF-8, checks existing UTF-8 and joins UTF-16 surrogates. appendUtf8 does
 * not check its code point, so its callers here first put the replacement character in place of
 * what has no valid form. validUtf8 copies the sequences that utf8SequenceLength accepts as they
 * are.
 */
#include "platform/utf8.h"

namespace platform {

void appendUtf8(std::string& bytes, std::uint32_t codePoint) {
    const auto byte = [&bytes](std::uint32_t value) { bytes.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        // The lead byte holds the top bits, each further byte six more: U+00E9 gives 0xC0 | 0x03
        // and 0x80 | 0x29, the bytes C3 A9.
        byte(0xC0 | (codePoint >> 6));
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
}

// `at` must lie inside `text`, because the lead byte is read before any length is checked.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // The range of the second byte; every further one is a plain continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        // Left over are 80 to BF, which only continue a sequence, C0 and C1, which could only
        // begin overlong forms, and F5 to FF, which begin no character up to U+10FFFF.
        return 0;
    }
    // Checked before the further bytes are read, which would otherwise lie past the end of `text`.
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

std::string validUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            appendUtf8(valid, replacementCharacter);
            // Only one byte is skipped, so a good character after a broken one survives: E2 82 41
            // becomes two U+FFFD and an A.
            ++at;
        } else {
            valid.append(text.substr(at, length));
            at += length;
        }
    }
    return valid;
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Both units must already be known as surrogates, or the subtractions wrap. D83D and DE00 give
// 0x10000 + 0xF400 + 0x200, which is U+1F600.
std::uint32_t joinedSurrogates(std::uint32_t high, std::uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

std::string wideToUtf8(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // wchar_t holds UTF-16 units on Windows and whole characters elsewhere; surrogates are
        // joined wherever they appear, so the same code serves both.
        std::uint32_t codePoint = static_cast<std::uint32_t>(text[i]);
        if (isHighSurrogate(codePoint) && i + 1 < text.size() &&
            isLowSurrogate(static_cast<std::uint32_t>(text[i + 1]))) {
            codePoint = joinedSurrogates(codePoint, static_cast<std::uint32_t>(text[i + 1]));
            // Steps over the low half, which would otherwise come up again as unpaired and add a
            // U+FFFD.
            ++i;
        } else if (isHighSurrogate(codePoint) || isLowSurrogate(codePoint) ||
                   codePoint > 0x10FFFF) {
            codePoint = replacementCharacter;
        }
        appendUtf8(bytes, codePoint);
    }
    return bytes;
}

}  // namespace platform
