#pragma once

#include <cstdint>

#include "generators/abstract_random_number_generator.h"

namespace generators {

// The multiplicative congruential generator with multiplier 16807 and modulus 2^31, one byte per
// draw. The modulus is a power of two, not the prime 2^31 - 1, so a step is a multiplication and a
// mask, without a division.
//
// It is seeded from an 8-bit seed, so it has only 256 sequences; the seed 0 yields zero bytes
// forever. setSeed is the base's and ignores its value: only seed reseeds it.
//
// InitialState is what `state` holds before the constructor seeds it; no value that the generator
// delivers depends on it.
template <std::uint64_t InitialState>
class MultiplicativeCongruential final : public AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    static constexpr std::uint64_t multiplier = 16807;
    static constexpr std::uint64_t modulusMask = (std::uint64_t{1} << 31) - 1;

    MultiplicativeCongruential() { seed(); }

    void seed() override { state = getSeed<std::uint8_t>(); }

    // The byte is bits 11 to 18 of the new state.
    std::uint8_t next() override {
        state = (state * multiplier) & modulusMask;
        return static_cast<std::uint8_t>(state >> 11);
    }

    // 0 to 255 right after seeding, below 2^31 after every draw.
    std::uint64_t state = InitialState;
};

}  // namespace generators
