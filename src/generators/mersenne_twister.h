#pragma once

#include <array>
#include <cstdint>

#include "generators/abstract_random_number_generator.h"

namespace generators {

// The 32-bit Mersenne Twister: the block regeneration and tempering of the published MT19937,
// with a seeding of its own. A seed fills the 624 words by two simple recurrences; the first 624
// draws then temper the filled words themselves, and 10000 draws are discarded before the first
// value is delivered.
class MersenneTwister final : public AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    static constexpr int stateSize = 624;
    static constexpr int shift = 397;
    static constexpr std::uint32_t matrix = 0x9908B0DF;
    static constexpr std::uint32_t upperMask = 0x80000000;
    static constexpr std::uint32_t lowerMask = 0x7FFFFFFF;
    static constexpr int discardedDraws = 10000;

    MersenneTwister() { seed(); }

    // Fills the block from the seed and starts at its first word, without a regeneration.
    void fill(std::uint32_t seed) {
        std::uint32_t a = 3402;
        std::uint32_t x = seed;
        for (std::uint32_t& word : state) {
            x *= 509845221u;
            a *= a + 1;
            x += 3;
            word = a + x / 1024;
        }
        index = 0;
    }

    void setSeed(std::uint32_t seed) override {
        fill(seed);
        for (int i = 0; i < discardedDraws; ++i) {
            next();
        }
    }

    std::uint32_t next() override {
        if (index == stateSize) {
            regenerate();
            index = 0;
        }
        return temper(state[static_cast<std::size_t>(index++)]);
    }

    static constexpr std::uint32_t temper(std::uint32_t y) {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

    // The published twist, in place and in increasing order. Split into the words whose partner
    // 397 ahead is still old, those whose partner (227 behind) is already new, and the last word,
    // which wraps to the new word 0: the same results as one loop taken modulo 624, without the
    // modulo, and in loops that a compiler can vectorise.
    void regenerate() {
        constexpr int back = stateSize - shift;
        int i = 0;
        for (; i < back; ++i) {
            state[i] = twist(state[i], state[i + 1], state[i + shift]);
        }
        for (; i < stateSize - 1; ++i) {
            state[i] = twist(state[i], state[i + 1], state[i - back]);
        }
        state[i] = twist(state[i], state[0], state[i - back]);
    }

    std::array<std::uint32_t, stateSize> state;
    // The next word to temper; stateSize when the block is used up.
    std::int32_t index;

  private:
    // The new word from the word's upper bit, its successor's lower bits and its partner. The
    // matrix is added when the combined word is odd, as a mask rather than a branch or a table
    // lookup, so that the loops vectorise.
    static constexpr std::uint32_t twist(std::uint32_t word, std::uint32_t successor,
                                         std::uint32_t partner) {
        const std::uint32_t y = (word & upperMask) | (successor & lowerMask);
        return partner ^ (y >> 1) ^ ((0u - (y & 1u)) & matrix);
    }
};

}  // namespace generators
