#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/congruential_forms.h"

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
    MultiplicativeCongruential() { seed(); }

    void seed() override { state = getSeed<std::uint8_t>(); }

    std::uint8_t next() override {
        state = congruential::step(state);
        return congruential::byteOf(state);
    }

    // Stores the next `count` bytes in `values`, first to last: exactly what `count` calls of get
    // would store, and the generator ends in the same state. Many steps at a time, in lanes, in
    // the widest form the processor runs, past the cache into a buffer larger than it.
    void fillValues(std::uint8_t* values, std::int64_t count) {
        state = congruential::fill(widestVectorForm(), storesFor(count), state, values, count);
    }

    // The recorded state (recorded_state.h): `state`, which is below 2^31 after any draw.
    static constexpr std::size_t stateWordCount = 1;
    std::vector<std::uint64_t> stateWords() const { return {state}; }
    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words) {
        if (words.size() != stateWordCount || words[0] > congruential::modulusMask) {
            return false;
        }
        state = words[0];
        return true;
    }

    // 0 to 255 right after seeding, below 2^31 after every draw.
    std::uint64_t state = InitialState;
};

}  // namespace generators
