// The command-line parser of tarvix: getopt_long's conventions with messages, prefix rules,
// reordering and state of its own.
//
// Short options are single characters after one dash and may be clustered ("-vt 8"); long
// options are names after two dashes, may be abbreviated to any prefix that selects a single
// entry, and take their argument after "=" or as the next word. "--" ends the options. Words that
// are not options are moved behind the options, unless POSIXLY_CORRECT is set in the environment,
// in which case the first of them ends the scan.
//
// The state is one set per process, used on the main thread only. Every error prints one English
// line on standard error and returns '?', exactly as the valid option "-?" does.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tarvix/driver/option_codes.h"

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
inline constexpr std::array<LongOption, 12> longOptions{{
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
}};

// Result when no options remain.
inline constexpr std::int32_t noMoreOptions = -1;
// Result of scanShortOption for a word beginning with "--"; nextOption never returns it.
inline constexpr std::int32_t longOptionWord = -2;
// Result of every error, and of the valid option "-?".
inline constexpr std::int32_t optionError = helpQuestion;

// Index of the next word to examine. After the final noMoreOptions, the index of the first word
// that is not an option, or argc when there is none.
extern std::int32_t optionIndex;
// The rest of the current short-option cluster; empty when the next call begins a new word.
// Holds the text after "--" from scanShortOption until nextOption takes it.
extern const char* clusterPosition;
// The argument of the option last returned, pointing into its word; null when it has none.
extern const char* optionArgument;
// Set by every error: the short-option character, or a long entry's value (0 when there is none).
extern std::int32_t offendingOption;
// How many errors have been reported, each by one message: what tells a faulty command line
// from the valid option "-?", which returns optionError as well.
extern std::int32_t optionErrorsReported;
// Nonzero makes the next call start a new scan at optionIndex (0 is taken as 1).
extern std::int32_t optionReset;
// The pending block of skipped non-option words: its first index and the index of the first
// option word after it; -1 while there is no block, or no option word after it yet.
extern std::int32_t nonOptionStart;
extern std::int32_t nonOptionEnd;

// The next option of argv (argc words, the program name first, then a null entry): a short
// option's character, a long option's value, optionError or noMoreOptions. Reorders the entries
// of argv, never their texts. After a long option was matched, *longIndex (when not null)
// receives its index in longOptions; otherwise it is left alone.
std::int32_t nextOption(std::int32_t argc, char** argv, std::int32_t* longIndex);

// The short-option scanner beneath nextOption: its results, plus longOptionWord with
// clusterPosition at the text after the two dashes.
std::int32_t scanShortOption(std::int32_t argc, char** argv);

// Exchanges the pending non-option block [nonOptionStart, nonOptionEnd) with the option words
// [nonOptionEnd, optionIndex) that followed it, each block keeping its order. Changes no state.
void permuteArguments(char** argv);

// Formats one message into 128 bytes (so at most 127 characters) and writes it to standard error
// as it is, then a line end. No program name or prefix. Counts in optionErrorsReported.
[[gnu::format(printf, 1, 2)]] void printOptionError(const char* format, ...);

namespace test_hooks {
// Every state variable back to its start value, as at program start.
void resetOptionParser();
}  // namespace test_hooks

}  // namespace tarvix
