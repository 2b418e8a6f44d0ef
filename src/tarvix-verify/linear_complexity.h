// The linear complexity of each bit of a file's 32-bit words: the length of the shortest linear
// recurrence over GF(2) that yields the sequence of that bit over the first words of the file
// (Berlekamp–Massey, generators/linear_recurrence.h). A generator whose steps are linear over
// GF(2) has a fixed complexity in every bit, its state's size: 32 for xorshift32, whose bytes
// pass every other test here, and 19937 for the Mersenne Twister. Random bits of a sequence of n
// have about n/2. The sample is 8192 words, short enough that the Mersenne Twister's 19937 lies
// far above what it shows; reading it costs about as much as 2 MiB of the block tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace verify {

struct LinearComplexity {
    static constexpr std::size_t sampleWords = 8192;

    // The words of the sample, little-endian from the file's first byte: the length of each
    // bit's sequence.
    std::size_t words = 0;
    // Bit 0 (the least significant) first.
    std::array<std::size_t, 32> ofBit{};

    // The bit of the lowest complexity, the first where several share it.
    std::size_t lowestBit() const;
};

// The complexities of the first words in `firstBytes`, at most sampleWords of them.
LinearComplexity linearComplexityOf(std::span<const std::uint8_t> firstBytes);

}  // namespace verify
