#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/mersenne_twister_forms.h"
#include "generators/recorded_state.h"

namespace generators {

// The 32-bit Mersenne Twister: the block regeneration and tempering of the published MT19937,
// with a seeding of its own. A seed fills the 624 words by two simple recurrences; the first 624
// draws then temper the filled words themselves, and 10000 draws are discarded before the first
// value is delivered.
class MersenneTwister final : public AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    static constexpr int stateSize = twister::stateSize;
    static constexpr int discardedDraws = 10000;

    MersenneTwister() { seed(); }

    // Fills the block from the seed and starts at its first word, without a regeneration.
    void fillStateFromSeed(std::uint32_t seed) {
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
        fillStateFromSeed(seed);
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

    static constexpr std::uint32_t temper(std::uint32_t y) { return twister::temper(y); }

    // Stores the next `count` values in `values`, first to last: exactly what `count` calls of get
    // would store, and the generator ends in the same state. Regenerates and tempers many words at
    // a time, in the widest form the processor runs, past the cache into a buffer larger than it.
    void fillValues(std::uint32_t* values, std::int64_t count) {
        index = twister::draw(widestVectorForm(), storesFor(count * std::int64_t{sizeof *values}),
                              state.data(), index, values, count);
    }

    // The published twist of the whole block, in place.
    void regenerate() { twister::regenerate(widestVectorForm(), state.data()); }

    // The recorded state (recorded_state.h): the block's 624 words, then index.
    static constexpr std::size_t stateWordCount = stateSize + 1;
    std::vector<std::uint64_t> stateWords() const {
        std::vector<std::uint64_t> words = widenedWords(state);
        words.push_back(static_cast<std::uint64_t>(index));
        return words;
    }
    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words) {
        if (words.size() != stateWordCount || words.back() > stateSize ||
            !narrowInto(state, words.first(stateSize))) {
            return false;
        }
        index = static_cast<std::int32_t>(words.back());
        return true;
    }

    // Within one page of memory: a block that straddles two pages made the fill's streaming stores
    // into a large buffer take 1.5 times as long on the build machine, one that does not made
    // them faster than ordinary stores (docs/performance.md).
    alignas(4096) std::array<std::uint32_t, stateSize> state;
    // The next word to temper; stateSize when the block is used up.
    std::int32_t index;
};

}  // namespace generators
