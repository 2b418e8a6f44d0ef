#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/recorded_state.h"

namespace generators {

// Steele, Lea and Flood's SplitMix64, the generator that Blackman and Vigna recommend for filling
// the state of their generators from one 64-bit seed.
struct SplitMix64 {
    std::uint64_t state;

    constexpr std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
};

// Blackman and Vigna's xoshiro256**: 256 bits of state, 64-bit values, written from their
// published definition. Its state is filled by the first four values of SplitMix64 from the seed.
//
// The seed has 64 bits (getWideSeed), as one 64-bit seed of the seed source carries only 32.
class Xoshiro256StarStar final : public AbstractRandomNumberGenerator<std::uint64_t> {
  public:
    using State = std::array<std::uint64_t, 4>;

    Xoshiro256StarStar() { seed(); }

    void seed() override { setSeed(getWideSeed()); }

    void setSeed(std::uint64_t seed) override {
        SplitMix64 mix{seed};
        for (std::uint64_t& word : state) {
            word = mix.next();
        }
    }

    std::uint64_t next() override {
        const std::uint64_t result = rotateLeft(state[1] * 5, 7) * 9;
        const std::uint64_t shifted = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= shifted;
        state[3] = rotateLeft(state[3], 45);
        return result;
    }

    // The recorded state (recorded_state.h): state[0] to state[3].
    static constexpr std::size_t stateWordCount = 4;
    std::vector<std::uint64_t> stateWords() const { return widenedWords(state); }
    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words) {
        return narrowInto(state, words);
    }

    State state;

  private:
    static constexpr std::uint64_t rotateLeft(std::uint64_t x, int k) {
        return (x << k) | (x >> (64 - k));
    }
};

}  // namespace generators
