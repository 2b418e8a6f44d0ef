// The command-line parser of tarvix: getopt_long's conventions with messages, prefix rules,
// reordering and state of its own.
//
// Short options are single characters after one dash and may be clustered ("-vt 8"); long
// options are names after two dashes, may be abbreviated to any prefix that selects a single
// entry, and take their argument after "=" or as the next word. "--" ends the options. Words that
// are not options are moved behind the options, unless POSIXLY_CORRECT is set in the environment,
// in which case the first of them ends the scan.
//
// Every error prints one English line on standard error and returns '?', exactly as the valid
// option "-?" does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvix/command_line/option_codes.h"

namespace tarvix {

// Option characters; one followed by ':' requires an argument. ':' itself is never an option.
inline constexpr std::string_view shortOptions = "vh?n:t:i:";

inline constexpr std::int32_t noArgument = 0;
inline constexpr std::int32_t requiredArgument = 1;

struct LongOption {
    const char* name;           // without the dashes
    std::int32_t argumentKind;  // noArgument or requiredArgument
    std::int32_t* flag;         // when set, a match stores `value` here and returns 0
    std::int32_t value;         // the code a match returns
};

// The order decides prefix matching and the index reported through longIndex.
inline constexpr auto longOptions = std::to_array<LongOption>({
    {"append", noArgument, nullptr, appendLong},
    {"no-write", noArgument, nullptr, noWriteLong},
    {"no-write-to-memory", noArgument, nullptr, noWriteToMemoryLong},
    {"no-bind-to-core", noArgument, nullptr, noBindToCoreLong},
    {"iterations", requiredArgument, nullptr, iterationsLong},
    {"threads", requiredArgument, nullptr, threadsLong},
    {"help", noArgument, nullptr, helpLong},
    {"version", noArgument, nullptr, versionLong},
    {"skip-vendor-check", noArgument, nullptr, skipVendorCheckLong},
    {"json", requiredArgument, nullptr, jsonLong},
    {"csv", requiredArgument, nullptr, csvLong},
    {"more-generators", noArgument, nullptr, moreGeneratorsLong},
    {"generators", requiredArgument, nullptr, generatorsLong},
    {"progress", noArgument, nullptr, progressLong},
    {"details", noArgument, nullptr, detailsLong},
    {"library", requiredArgument, nullptr, libraryLong},
});

// Result when no options remain.
inline constexpr std::int32_t noMoreOptions = -1;
// Result of scanShortOption for a word beginning with "--"; nextOption never returns it.
inline constexpr std::int32_t longOptionWord = -2;
// Result of every error, and of the valid option "-?".
inline constexpr std::int32_t optionError = helpQuestion;

// The pending block of non-option words that a scan has skipped, and its moves behind the option
// words that follow it, so that the skipped words end up together after the options.
struct SkippedWords {
    // The block's first index and the index of the first option word after it; -1 while there
    // is no block, or no option word after it yet.
    std::int32_t nonOptionStart = -1;
    std::int32_t nonOptionEnd = -1;

    void forget();
    // Adds the word at optionIndex, which it steps past. When option words stand between the
    // block and this word, they are moved in front of the block first, so that the block stays
    // contiguous and ends right before optionIndex.
    void skip(char** argv, std::int32_t& optionIndex);
    // The option word at optionIndex ends the block, if one is waiting for its end.
    void endAt(std::int32_t optionIndex);
    // Once an option word has followed the block, moves the block behind the option words and
    // points optionIndex at its first word.
    void moveBehindOptions(char** argv, std::int32_t& optionIndex);
    // The vector is used up: the block goes behind the options, and optionIndex to its start.
    void finish(char** argv, std::int32_t& optionIndex);
    // Exchanges the block [nonOptionStart, nonOptionEnd) with the option words
    // [nonOptionEnd, optionIndex), each keeping its order. Changes no state.
    void permute(char** argv, std::int32_t optionIndex) const;
};

// The state of one scan of a command line: a scanner is made for each parse and holds the
// positions that getopt keeps in globals. Used on the main thread only.
class OptionScanner {
  public:
    // The next option of argv (argc words, the program name first, then a null entry): a short
    // option's character, a long option's value, optionError or noMoreOptions. Reorders the
    // entries of argv, never their texts. After a long option was matched, *longIndex (when not
    // null) receives its index in longOptions; otherwise it is left alone.
    std::int32_t nextOption(std::int32_t argc, char** argv, std::int32_t* longIndex);

    // The short-option scanner beneath nextOption: its results, plus longOptionWord with
    // clusterPosition at the text after the two dashes.
    std::int32_t scanShortOption(std::int32_t argc, char** argv);

    // Exchanges the skipped words with the option words that followed them (SkippedWords).
    void permuteArguments(char** argv) const { skippedWords.permute(argv, optionIndex); }

    // Formats one message into 128 bytes (so at most 127 characters) and writes it to standard
    // error as it is, then a line end. No program name or prefix. Counts in
    // optionErrorsReported.
    [[gnu::format(printf, 2, 3)]] void printOptionError(const char* format, ...);

    // Index of the next word to examine. After the final noMoreOptions, the index of the first
    // word that is not an option, or argc when there is none. A caller may set it, with
    // optionReset, to start a new scan there (0 is taken as 1).
    std::int32_t optionIndex = 1;
    // The rest of the current short-option cluster; empty when the next call begins a new word.
    // Holds the text after "--" from scanShortOption until nextOption takes it.
    const char* clusterPosition = "";
    // The argument of the option last returned, pointing into its word; null when it has none.
    const char* optionArgument = nullptr;
    // Set by every error: the short-option character, or a long entry's value (0 when there is
    // none).
    std::int32_t offendingOption = 0;
    // How many errors have been reported, each by one message: what tells a faulty command line
    // from the valid option "-?", which returns optionError as well.
    std::int32_t optionErrorsReported = 0;
    // Nonzero makes the next call start a new scan at optionIndex.
    std::int32_t optionReset = 0;
    SkippedWords skippedWords;

  private:
    bool clusterIsEmpty() const { return *clusterPosition == '\0'; }
    void clearCluster() { clusterPosition = ""; }

    std::optional<std::int32_t> beginNextOptionWord(std::int32_t argc, char** argv);
    void stepPastFinishedWord();
    std::int32_t scanClusterCharacter(std::int32_t argc, char** argv);
    std::int32_t matchLongOption(std::string_view text, std::int32_t argc, char** argv,
                                 std::int32_t* longIndex);
};

}  // namespace tarvix
