#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/multiply_with_carry_forms.h"
#include "generators/mwc_jump.h"
#include "generators/optimisation_barrier.h"
#include "generators/recorded_state.h"

namespace generators {

// Marsaglia's four-lag multiply-with-carry generator ("Mother of All") of 32-bit values.
//
// x[0] to x[3] hold the last four values, x[0] the newest, and x[4] the carry. One step sums all
// four products and the carry in one 64-bit accumulator, so that the new value is its low half
// and the new carry its high half. The multipliers a1 to a4 are those of mwc_jump.h, which the
// fill's lanes and the jumps ahead take too.
//
// Each step needs the previous step's low half (the newest value) and high half (the carry), so
// the time of a step is the path from one sum to the next. The sum is therefore added up in an
// order that keeps that path short: the three older values' products, which earlier steps already
// had, first; then the carry; the newest value's product last. g++ would reassociate the sum into
// its own order and compute a1 = 5115 times the newest value with shifts and subtractions, a longer
// chain than one multiplication, so the barrier fixes the order and hides the multiplier in a
// register. Same sum, same 64-bit value: about 1.6 times as fast.
//
// A fill runs the one sequence in lanes, each from a state found by jumping ahead
// (multiply_with_carry_forms.h), in the widest form the processor runs, past the cache into a
// buffer larger than it.
class MultiplyWithCarry final : public AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    // The seed of the construction's first seeding; the second seeding, from the seed source,
    // replaces every word it set.
    static constexpr std::uint32_t fixedSeed = 0x9908B0DF;
    // Values drawn and discarded after the state is set from a seed.
    static constexpr int discardedDraws = 19;

    using Words = mwc::Words;

    MultiplyWithCarry() {
        setSeed(fixedSeed);
        seed();
    }

    // The five words that a seed gives, x[0] first, each continuing from the one before.
    static constexpr Words stateFromSeed(std::uint32_t seed) {
        Words words{};
        for (std::uint32_t& word : words) {
            seed = seed * 29943829u - 1u;
            word = seed;
        }
        return words;
    }

    void setSeed(std::uint32_t seed) override {
        x = stateFromSeed(seed);
        for (int i = 0; i < discardedDraws; ++i) {
            next();
        }
    }

    std::uint32_t next() override {
        const std::uint64_t older = unforeseeable(mwc::a4 * x[3] + mwc::a3 * x[2] + mwc::a2 * x[1]);
        const std::uint64_t withCarry = unforeseeable(older + x[4]);
        const std::uint64_t sum = withCarry + unforeseeable(mwc::a1) * x[0];
        x[3] = x[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = static_cast<std::uint32_t>(sum);
        x[4] = static_cast<std::uint32_t>(sum >> 32);
        return x[0];
    }

    // Stores the next `count` values in `values`, first to last: exactly what `count` calls of get
    // would store, and the generator ends in the same state.
    void fillValues(std::uint32_t* values, std::int64_t count) {
        mwc::fill(widestVectorForm(), storesFor(count * std::int64_t{sizeof *values}), x, values,
                  count);
    }

    // The recorded state (recorded_state.h): x[0] to x[4].
    static constexpr std::size_t stateWordCount = 5;
    std::vector<std::uint64_t> stateWords() const { return widenedWords(x); }
    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words) {
        return narrowInto(x, words);
    }

    Words x;
};

}  // namespace generators
