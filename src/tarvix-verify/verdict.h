// When a file's figures are far beyond what random bytes give. Each test has the same bar: random
// bytes exceed it once in a million files, so that a call's dozen files pass unless something is
// wrong with them, and what fails, fails by far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tarvix-verify/file_statistics.h"

namespace verify {

inline constexpr double beyondChance = 1e-6;

// The chance that a 20,000-bit block of random bytes fails at least one of the five tests, as
// rngtest counts them: 0.0793 %, measured over 10^8 blocks of xoshiro256**'s output
// (bench/fips_block_failures: 79,278 blocks failed, so the figure is good to 0.4 %). Monobit
// failed 0.0103 % of them, poker 0.0100 %, runs 0.0298 %, long run 0.0297 % and continuous run
// 1.6e-7; where there are exact figures (monobit, long run, continuous run: 0.01035 %, 0.0298 %,
// 1.5e-7) or close ones (poker, whose statistic is near chi-square with 15 degrees: 0.0099 %),
// the measured ones agree.
inline constexpr double blockFailureChance = 0.000793;

// The chi-square of the byte counts follows its distribution closely enough from 5 bytes per
// value on; smaller files are not judged by it, nor by their serial correlation.
inline constexpr std::uint64_t fewestBytesJudged = 5 * 256;

// A figure of random bytes that is about normal lies beyond this many standard deviations, either
// way, once in a million files: the serial correlation (around 0 with the standard deviation
// 1 / sqrt(n)), the one bits among all bits and the mean.
inline constexpr double correlationBound = 4.891638;

// Random bits of a sequence of n have a linear complexity of at most n/2 - k with the chance
// (2/3) 4^-k; for any of the 32 bits of the words at k = 13, 32 (2/3) 4^-13 = 3.2e-7.
inline constexpr std::size_t complexityMargin = 13;

struct StatisticsVerdict {
    // The chance that random bytes fail at least as many blocks.
    double failedBlocksChance = 1;
    bool tooManyFailedBlocks = false;
    // Whether the file is large enough for its byte figures to be judged.
    bool bytesJudged = false;
    bool tooUneven = false;
    bool tooEven = false;
    // The serial correlation in standard deviations.
    std::optional<double> correlationDeviations;
    bool correlated = false;
    bool onesOff = false;
    bool meanOff = false;
    // Whether the sample of words is long enough for its linear complexity to be judged (as many
    // as the chi-square's bytes), and whether a bit's is far below what random bits have.
    bool complexityJudged = false;
    bool complexityTooLow = false;
    // A period, or bytes that repeat others.
    bool repeats = false;

    bool passed() const {
        return !tooManyFailedBlocks && !tooUneven && !tooEven && !correlated && !onesOff &&
               !meanOff && !complexityTooLow && !repeats;
    }
};

// The complexity below which a bit of a sample of `words` words is far below chance.
std::size_t lowestRandomComplexity(std::size_t words);

StatisticsVerdict judge(const FileFigures& figures);

}  // namespace verify
