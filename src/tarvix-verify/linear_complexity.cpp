/*
 * Splits the file's first words into 32 sequences, one for each bit position, and has the shortest
 * recurrence of each one measured separately.
 */
#include "tarvix-verify/linear_complexity.h"

#include <algorithm>
#include <cstring>

#include "generators/linear_recurrence.h"

namespace verify {

std::size_t LinearComplexity::lowestBit() const {
    return static_cast<std::size_t>(std::min_element(ofBit.begin(), ofBit.end()) - ofBit.begin());
}

LinearComplexity linearComplexityOf(std::span<const std::uint8_t> firstBytes) {
    LinearComplexity complexity;
    // Up to 3 bytes left over after the last whole word are ignored: 10 bytes give 2 words.
    complexity.words = std::min(firstBytes.size() / 4, LinearComplexity::sampleWords);
    // Each bit's sequence packed on its own: bit j of word i is bit i of sequence j.
    std::array<generators::gf2::Bits, 32> sequences;
    for (auto& sequence : sequences) {
        // The added element holds the bits beyond a multiple of 64: 100 words need 100 / 64 + 1 =
        // 2.
        sequence.assign(complexity.words / 64 + 1, 0);
    }
    for (std::size_t i = 0; i < complexity.words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, firstBytes.data() + 4 * i, sizeof word);
        for (std::size_t bit = 0; bit < sequences.size(); ++bit) {
            // Word 70 goes to element 1, position 6; the OR relies on the elements starting at
            // zero.
            sequences[bit][i / 64] |= std::uint64_t{(word >> bit) & 1} << (i % 64);
        }
    }
    for (std::size_t bit = 0; bit < sequences.size(); ++bit) {
        complexity.ofBit[bit] =
            generators::gf2::shortestRecurrence(sequences[bit], complexity.words).length;
    }
    return complexity;
}

}  // namespace verify
