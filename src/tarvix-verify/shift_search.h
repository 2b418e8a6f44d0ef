// Whether a file repeats itself at a short distance, at any shift of 1 to 4096 bytes. Random
// bytes do not: an 8-byte word equals another by chance once in 2^64 comparisons. A generator with
// a short period writes the same bytes again and again.
//
// The 8-byte words at the offsets that are multiples of 4096 are the samples. For each, the search
// finds the smallest shift at which the same 8 bytes stand before it, within 4096 bytes; a shift
// is compared at every sample that far from the file's start. The file's period is the smallest
// shift at which at least half of the samples compared recur, where at least 64 were compared.
// Longer periods are the repeat search's (repeat_search.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace verify {

class ShiftSearch {
  public:
    static constexpr std::uint64_t longestShift = 4096;
    static constexpr std::uint64_t sampleSpacing = 4096;
    // Fewer samples compared than this say nothing about a shift.
    static constexpr std::uint64_t fewestComparisons = 64;

    // The smallest shift of 1 to min(`before`, longestShift) at which the 8 bytes at `at` stand
    // before them; 0 where there is none. `before` bytes lie before `at` and 8 from it on.
    static std::uint64_t smallestShift(const std::uint8_t* at, std::uint64_t before);

    // The next sample, at the offset after the one before it, whose word recurs at `shift` (0:
    // within none).
    void addSample(std::uint64_t shift);

    std::uint64_t samples() const { return samples_; }
    // The samples at least `shift` bytes from the file's start, and those that recur there first.
    std::uint64_t compared(std::uint64_t shift) const;
    std::uint64_t recurring(std::uint64_t shift) const;

    std::optional<std::uint64_t> period() const;

  private:
    std::uint64_t samples_ = 0;
    // By shift, the samples whose smallest shift it is.
    std::map<std::uint64_t, std::uint64_t> recurring_;
};

}  // namespace verify
