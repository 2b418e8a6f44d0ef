// Whether a file repeats itself. Random bytes do not: an 8-byte word equals another by chance
// once in 2^64 comparisons. A generator with a short period writes the same bytes again and again,
// as the congruential generator does every 64 KiB.
//
// For every shift of 8, 16, 32, ... up to 1 MiB bytes, the search compares the 8-byte words at the
// offsets that are multiples of 256 with the words that many bytes before them, and counts how
// many are equal. One pass over the file in order, with the last 2 MiB kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace verify {

class RepetitionSearch {
  public:
    static constexpr int shiftCount = 18;  // 2^3 to 2^20 bytes
    static constexpr std::uint64_t sampleSpacing = 256;
    // Fewer words compared than this say nothing about a shift.
    static constexpr std::uint64_t fewestComparisons = 64;

    struct Shift {
        std::uint64_t bytes = 0;
        std::uint64_t compared = 0;
        std::uint64_t equal = 0;
    };

    RepetitionSearch();

    // The file's next bytes.
    void add(std::span<const std::uint8_t> bytes);

    std::array<Shift, shiftCount> shifts() const;
    // The smallest shift at which at least half of the words compared are equal, where enough
    // were compared: the file's period.
    std::optional<std::uint64_t> period() const;

  private:
    void addPiece(std::span<const std::uint8_t> piece);
    std::uint64_t wordAt(std::uint64_t offset) const;

    std::vector<std::uint8_t> recent_;
    std::uint64_t bytesSeen_ = 0;
    // The next offset whose word is compared.
    std::uint64_t nextSample_ = 0;
    std::array<std::uint64_t, shiftCount> compared_{};
    std::array<std::uint64_t, shiftCount> equal_{};
};

}  // namespace verify
