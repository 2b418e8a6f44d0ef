/*
 * Keeps each command-line word twice, wide and in ANSI, so that a pointer into the ANSI copy leads
 * back to the wide original. adoptWideCommandLine fills this static store, which owns what the
 * returned pointers lead to until the next call replaces it. fileNameArgument finds the word by
 * address, not by text, and cuts its wide form at the same offset; a pointer from elsewhere is
 * converted from ANSI.
 */
#include "platform/command_line_words.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/utf8.h"
#include "platform/windows_names.h"

namespace platform {
namespace {

// One index means the same word in all three; `pointers` leads into the strings of `narrow` and
// ends with one null entry more.
struct AdoptedWords {
    std::vector<std::wstring> wide;
    std::vector<std::string> narrow;
    std::vector<char*> pointers;
};

AdoptedWords& adoptedWords() {
    static AdoptedWords words;
    return words;
}

std::string ansiText(const std::wstring& wide) {
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminator: 1 is an empty word, 0 a failed conversion, and both give
    // empty text.
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the terminator
    return text;
}

std::wstring wideFromAnsi(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.pop_back();
    return wide;
}

bool hasUnpairedSurrogate(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        // D83D DE00 passes as a pair, both units skipped; DE00 D83D fails at its first unit.
        if (isHighSurrogate(unit) && i + 1 < text.size() &&
            isLowSurrogate(static_cast<std::uint32_t>(text[i + 1]))) {
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            return true;
        }
    }
    return false;
}

template <typename Text>
bool isAscii(const Text& text, std::size_t length) {
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length),
                       [](auto c) { return static_cast<unsigned>(c) < 0x80; });
}

std::optional<std::string> utf8Name(std::wstring_view wide) {
    if (hasUnpairedSurrogate(wide)) {
        return std::nullopt;
    }
    return wideToUtf8(wide);
}

}  // namespace

char** adoptWideCommandLine(int argc, wchar_t** argv) {
    AdoptedWords& words = adoptedWords();
    words = {};
    for (int i = 0; i < argc; ++i) {
        words.wide.emplace_back(argv[i]);
        words.narrow.push_back(ansiText(words.wide.back()));
    }
    // Pointers are taken only once `narrow` has stopped growing, since growth moves the strings
    // and may move their characters too.
    for (std::string& word : words.narrow) {
        words.pointers.push_back(word.data());
    }
    words.pointers.push_back(nullptr);
    return words.pointers.data();
}

std::optional<std::string> fileNameArgument(const char* argument) {
    const AdoptedWords& words = adoptedWords();
    for (std::size_t i = 0; i < words.narrow.size(); ++i) {
        const std::string& narrow = words.narrow[i];
        const std::wstring& wide = words.wide[i];
        // The end counts as inside, so the empty name behind "--json=" (offset 7 of 7) still finds
        // its word.
        if (argument < narrow.data() || argument > narrow.data() + narrow.size()) {
            continue;
        }
        // What stands before the argument ("--json=") is ASCII, one character per byte and per
        // wide unit alike, so the argument starts at the same place in both words.
        const auto offset = static_cast<std::size_t>(argument - narrow.data());
        if (offset <= wide.size() && isAscii(narrow, offset) && isAscii(wide, offset)) {
            return utf8Name(std::wstring_view(wide).substr(offset));
        }
        break;
    }
    return utf8Name(wideFromAnsi(argument));
}

}  // namespace platform
