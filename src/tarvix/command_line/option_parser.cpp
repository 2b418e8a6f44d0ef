#include "tarvix/command_line/option_parser.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tarvix {
namespace {
constexpr std::int32_t noBlock = -1;

// Looked up afresh each time: the variable's presence alone counts, whatever its value.
bool posixlyCorrect() {
    return std::getenv("POSIXLY_CORRECT") != nullptr;
}

// A lone "-" and the empty word are operands like any word without a leading dash.
bool isOptionWord(const char* word) {
    return word[0] == '-' && word[1] != '\0';
}

std::int32_t greatestCommonDivisor(std::int32_t a, std::int32_t b) {
    while (a % b != 0) {
        a = std::exchange(b, a % b);
    }
    return b;
}

// The entry that `name` selects: an exact name, or else the one entry it is a prefix of. Null
// when none matches; an error when a second prefix match comes before any exact one.
struct Lookup {
    const LongOption* entry = nullptr;
    bool ambiguous = false;
};

Lookup findLongOption(std::string_view name) {
    Lookup lookup;
    for (const LongOption& candidate : longOptions) {
        const std::string_view candidateName = candidate.name;
        if (!candidateName.starts_with(name)) {
            continue;
        }
        if (candidateName.size() == name.size()) {
            lookup.entry = &candidate;
            return lookup;
        }
        if (lookup.entry != nullptr) {
            lookup.ambiguous = true;
            return lookup;
        }
        lookup.entry = &candidate;
    }
    return lookup;
}

// The offending value of a long option's error: its code, unless the code goes to a flag.
std::int32_t offendingValue(const LongOption& entry) {
    return entry.flag != nullptr ? 0 : entry.value;
}

}  // namespace

// --- The skipped words ---

void SkippedWords::forget() {
    nonOptionStart = noBlock;
    nonOptionEnd = noBlock;
}

void SkippedWords::skip(char** argv, std::int32_t& optionIndex) {
    if (nonOptionStart == noBlock) {
        nonOptionStart = optionIndex;
    } else if (nonOptionEnd != noBlock) {
        permute(argv, optionIndex);
        nonOptionStart += optionIndex - nonOptionEnd;
        nonOptionEnd = noBlock;
    }
    ++optionIndex;
}

void SkippedWords::endAt(std::int32_t optionIndex) {
    if (nonOptionStart != noBlock && nonOptionEnd == noBlock) {
        nonOptionEnd = optionIndex;
    }
}

void SkippedWords::moveBehindOptions(char** argv, std::int32_t& optionIndex) {
    if (nonOptionEnd != noBlock) {
        permute(argv, optionIndex);
        optionIndex -= nonOptionEnd - nonOptionStart;
    }
}

void SkippedWords::finish(char** argv, std::int32_t& optionIndex) {
    if (nonOptionEnd != noBlock) {
        moveBehindOptions(argv, optionIndex);
    } else if (nonOptionStart != noBlock) {
        optionIndex = nonOptionStart;
    }
    forget();
}

void SkippedWords::permute(char** argv, std::int32_t optionIndex) const {
    const std::int32_t nonOptionCount = nonOptionEnd - nonOptionStart;
    const std::int32_t optionCount = optionIndex - nonOptionEnd;
    // The callers only ask with both blocks non-empty; anything else has nothing to exchange.
    if (nonOptionCount <= 0 || optionCount <= 0) {
        return;
    }
    // The exchange is a rotation: it falls into `cycles` cycles, each of `cycleLength` moves.
    const std::int32_t cycles = greatestCommonDivisor(nonOptionCount, optionCount);
    const std::int32_t cycleLength = (optionIndex - nonOptionStart) / cycles;
    for (std::int32_t i = 0; i < cycles; ++i) {
        const std::int32_t start = nonOptionEnd + i;
        std::int32_t position = start;
        for (std::int32_t move = 0; move < cycleLength; ++move) {
            if (position >= nonOptionEnd) {
                position -= nonOptionCount;
            } else {
                position += optionCount;
            }
            std::swap(argv[position], argv[start]);
        }
    }
}

// --- The short layer ---

// Moves on to the next option word and begins its cluster. Returns a result when the scan ends
// there (no more options, or a word beginning with "--"), nothing when the cluster is ready.
std::optional<std::int32_t> OptionScanner::beginNextOptionWord(std::int32_t argc, char** argv) {
    for (;;) {
        if (optionIndex >= argc) {
            clearCluster();
            skippedWords.finish(argv, optionIndex);
            return noMoreOptions;
        }
        if (isOptionWord(argv[optionIndex])) {
            break;
        }
        clearCluster();
        if (posixlyCorrect()) {
            return noMoreOptions;
        }
        skippedWords.skip(argv, optionIndex);
    }
    const char* word = argv[optionIndex];
    skippedWords.endAt(optionIndex);
    if (word[1] == '-') {
        clusterPosition = word + 2;
        return longOptionWord;
    }
    clusterPosition = word + 1;
    return std::nullopt;
}

// The word is done once its cluster has no characters left.
void OptionScanner::stepPastFinishedWord() {
    if (clusterIsEmpty()) {
        ++optionIndex;
    }
}

// Takes the next character of the cluster: an option, or an error.
std::int32_t OptionScanner::scanClusterCharacter(std::int32_t argc, char** argv) {
    const auto c = static_cast<unsigned char>(*clusterPosition);
    ++clusterPosition;

    const auto at = shortOptions.find(static_cast<char>(c));
    if (c == ':' || at == std::string_view::npos) {
        stepPastFinishedWord();
        printOptionError("unknown option -- %c", c);
        offendingOption = c;
        return optionError;
    }
    const bool takesArgument = at + 1 < shortOptions.size() && shortOptions[at + 1] == ':';
    if (!takesArgument) {
        stepPastFinishedWord();
        return c;
    }
    if (!clusterIsEmpty()) {
        optionArgument = clusterPosition;
    } else {
        ++optionIndex;
        if (optionIndex >= argc) {
            clearCluster();
            printOptionError("option requires an argument -- %c", c);
            offendingOption = c;
            return optionError;
        }
        // The next word is the argument whatever it looks like, "-v" and "--" included.
        optionArgument = argv[optionIndex];
    }
    clearCluster();
    ++optionIndex;
    return c;
}

std::int32_t OptionScanner::scanShortOption(std::int32_t argc, char** argv) {
    if (optionIndex == 0) {
        optionIndex = 1;
    }
    optionArgument = nullptr;
    if (optionReset != 0) {
        skippedWords.forget();
    }
    if (optionReset != 0 || clusterIsEmpty()) {
        optionReset = 0;
        if (const auto ended = beginNextOptionWord(argc, argv)) {
            return *ended;
        }
    }
    return scanClusterCharacter(argc, argv);
}

// --- The long layer ---

// `text` is the word after its two dashes, optionIndex already past the word.
std::int32_t OptionScanner::matchLongOption(std::string_view text, std::int32_t argc, char** argv,
                                            std::int32_t* longIndex) {
    const auto equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const char* value = equals == std::string_view::npos ? nullptr : text.data() + equals + 1;
    const int nameLength = static_cast<int>(name.size());

    const Lookup lookup = findLongOption(name);
    if (lookup.ambiguous) {
        printOptionError("ambiguous option -- %.*s", nameLength, name.data());
        offendingOption = 0;
        return optionError;
    }
    if (lookup.entry == nullptr) {
        printOptionError("unknown option -- %s", text.data());
        offendingOption = 0;
        return optionError;
    }
    const LongOption& entry = *lookup.entry;

    if (entry.argumentKind == noArgument && value != nullptr) {
        printOptionError("option doesn't take an argument -- %.*s", nameLength, name.data());
        offendingOption = offendingValue(entry);
        return optionError;
    }
    if (entry.argumentKind == requiredArgument) {
        if (value != nullptr) {
            optionArgument = value;
        } else if (optionIndex < argc) {
            optionArgument = argv[optionIndex];
            ++optionIndex;
        } else {
            printOptionError("option requires an argument -- %s", text.data());
            offendingOption = offendingValue(entry);
            return optionError;
        }
    }

    std::int32_t result = entry.value;
    if (entry.flag != nullptr) {
        *entry.flag = entry.value;
        result = 0;
    }
    if (longIndex != nullptr) {
        *longIndex = static_cast<std::int32_t>(lookup.entry - longOptions.data());
    }
    return result;
}

std::int32_t OptionScanner::nextOption(std::int32_t argc, char** argv, std::int32_t* longIndex) {
    const std::int32_t shortResult = scanShortOption(argc, argv);
    if (shortResult != longOptionWord) {
        return shortResult;
    }
    const std::string_view text = clusterPosition;
    ++optionIndex;
    clearCluster();
    if (text.empty()) {
        // "--": the end of the options; the words after it are not examined.
        skippedWords.moveBehindOptions(argv, optionIndex);
        skippedWords.forget();
        return noMoreOptions;
    }
    return matchLongOption(text, argc, argv, longIndex);
}

void OptionScanner::printOptionError(const char* format, ...) {
    std::array<char, 128> message{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message.data(), message.size(), format, arguments);
    va_end(arguments);
    // Some run times leave a cut text unterminated; the last byte is the terminator either way.
    message.back() = '\0';
    // Written as text, never as a format: the user's words may hold '%'.
    std::fputs(message.data(), stderr);
    std::fputc('\n', stderr);
    ++optionErrorsReported;
}

}  // namespace tarvix
