// UTF-8, the encoding of every text the programs hold, and UTF-16's surrogates, which wide text
// on Windows and JSON's \u escapes bring: the one place that knows their byte sequences.
//
// It asks nothing of the system. It lies in the platform layer, the lowest one, because the
// console's wide write needs it there, and the JSON of both programs above can include it from
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What stands for a character that has no valid form.
inline constexpr std::uint32_t replacementCharacter = 0xFFFD;

// Appends the UTF-8 form of `codePoint`, a character of Unicode: at most U+10FFFF and no
// surrogate.
void appendUtf8(std::string& bytes, std::uint32_t codePoint);

// The length of the valid UTF-8 sequence that begins at `text[at]`, 0 when none does: a byte of
// another encoding, a sequence cut off, an overlong form, a surrogate or a character beyond
// U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// `text` with every byte that begins no valid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// A high surrogate (U+D800 to U+DBFF) followed by a low one (U+DC00 to U+DFFF) stands for one
// character beyond U+FFFF in UTF-16; either on its own stands for nothing.
bool isHighSurrogate(std::uint32_t unit);
bool isLowSurrogate(std::uint32_t unit);
std::uint32_t joinedSurrogates(std::uint32_t high, std::uint32_t low);

// Wide text to UTF-8. Surrogate pairs are joined into one character; an unpaired surrogate or a
// value beyond U+10FFFF becomes U+FFFD, so the output is always valid UTF-8.
std::string wideToUtf8(std::wstring_view text);

}  // namespace platform
