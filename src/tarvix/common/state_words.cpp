/*
 * Turns 64-bit state words into hexadecimal text and back. The list functions loop over the
 * single-word ones, so the digit rules live in one pair, and one bad word refuses the whole text.
 * An empty list does not come back: it becomes an empty text, which stateOf refuses.
 */
#include "tarvix/common/state_words.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tarvix {

std::string stateWordText(std::uint64_t word) {
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(word));
    return text;
}

std::optional<std::uint64_t> stateWordOf(std::string_view digits) {
    std::uint64_t word = 0;
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, word, 16);
    // from_chars reports no error for "1g": it gives 1 and stops at the g, so the end is checked
    // too.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return word;
}

std::string stateText(std::span<const std::uint64_t> words) {
    std::string text;
    for (const std::uint64_t word : words) {
        text += text.empty() ? "" : ",";
        text += stateWordText(word);
    }
    return text;
}

std::optional<std::vector<std::uint64_t>> stateOf(std::string_view text) {
    std::vector<std::uint64_t> words;
    for (std::size_t at = 0;;) {
        // After the last comma find gives npos, cut here to the size. "1a," leaves an empty last
        // word, which is refused.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const auto word = stateWordOf(text.substr(at, comma - at));
        if (!word) {
            return std::nullopt;
        }
        words.push_back(*word);
        if (comma == text.size()) {
            return words;
        }
        at = comma + 1;
    }
}

std::string stateRefusalLine(std::string_view label, std::size_t words) {
    return "FEHLER: --state ist kein Zustand von " + std::string(label) + " (" +
           std::to_string(words) + " hexadezimale Wörter, durch Kommas getrennt).";
}

}  // namespace tarvix
