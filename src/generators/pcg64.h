#pragma once

#include <pcg_random.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/recorded_state.h"

namespace generators {

// O'Neill's PCG64 as Debian's pcg-cpp defines it (pcg64: a 128-bit linear congruential state
// with a selectable stream, 64-bit values by the XSL-RR output function).
//
// Seeding draws eight values from the seed source: four make the 128-bit initial state and four
// the stream, the first value the most significant.
//
// A fill runs the one sequence in lanes. Each step of the state waits for the 128-bit
// multiplication of the step before; five lanes that start at the states after 1 to 5 steps and
// each jump five steps at once (multiplier^5, and the increment summed over the five steps) give
// five independent multiplications per five values. The lanes' values are the values of the steps
// one by one, and the generator then goes on from the state after the last of them. Five lanes
// were the fastest in the program's own pass: four leave the multiplier idle, six no longer fit
// the general-purpose registers (docs/performance.md).
class Pcg64 final : public AbstractRandomNumberGenerator<std::uint64_t> {
  public:
    using Wide = pcg_extras::pcg128_t;

    // pcg-cpp's pcg64, with its state, its constants and its output function open to the lanes
    // of a fill.
    class Engine : public pcg64 {
      public:
        using pcg64::increment;
        using pcg64::multiplier;
        using pcg64::output;
        using pcg64::pcg64;
        using pcg64::state_;
    };

    static constexpr int lanes = 5;
    static constexpr Wide multiplier = Engine::multiplier();
    // A constant of the compiler's, so that the lanes' loop keeps no register for it.
    static constexpr Wide lanesAheadMultiplier = [] {
        Wide power = 1;
        for (int i = 0; i < lanes; ++i) {
            power *= multiplier;
        }
        return power;
    }();

    Pcg64() { seed(); }

    void seed() override {
        const Wide initialState = seedWide();
        engine = Engine(initialState, seedWide());
    }

    std::uint64_t next() override { return engine(); }

    // Stores the next `count` values in `values`, first to last: exactly what `count` calls of get
    // would store, and the generator ends in the same state. A function of its own: inlined into
    // the worker's routine, the lanes' loop got other registers there and took 17 % longer.
    __attribute__((noinline)) void fillValues(std::uint64_t* values, std::int64_t count) {
        const Wide increment = engine.increment();
        Wide lanesAheadIncrement = 0;
        std::array<Wide, lanes> states{};
        Wide state = engine.state_;
        for (Wide& lane : states) {
            state = state * multiplier + increment;
            lane = state;
            lanesAheadIncrement = lanesAheadIncrement * multiplier + increment;
        }

        const std::int64_t inLanes = count - count % lanes;
        for (std::int64_t group = 0; group < inLanes; group += lanes) {
            for (int lane = 0; lane < lanes; ++lane) {
                values[group + lane] = Engine::output(states[lane]);
                states[lane] = states[lane] * lanesAheadMultiplier + lanesAheadIncrement;
            }
        }
        engine.advance(static_cast<Wide>(inLanes));
        for (std::int64_t i = inLanes; i < count; ++i) {
            values[i] = engine();
        }
    }

    // The recorded state (recorded_state.h): the 128-bit state and the 128-bit increment, each
    // as its high and its low 64 bits. The increment is always odd: pcg-cpp makes it of the
    // stream as stream * 2 + 1.
    static constexpr std::size_t stateWordCount = 4;
    std::vector<std::uint64_t> stateWords() const {
        const Wide increment = engine.increment();
        return {high(engine.state_), low(engine.state_), high(increment), low(increment)};
    }
    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words) {
        if (words.size() != stateWordCount || (words[3] & 1) == 0) {
            return false;
        }
        engine.state_ = wide(words[0], words[1]);
        engine.set_stream(wide(words[2], words[3]) >> 1);
        return true;
    }

    Engine engine;

  private:
    static std::uint64_t high(Wide value) { return static_cast<std::uint64_t>(value >> 64); }
    static std::uint64_t low(Wide value) { return static_cast<std::uint64_t>(value); }
    static Wide wide(std::uint64_t high, std::uint64_t low) {
        return static_cast<Wide>(high) << 64 | low;
    }

    static Wide seedWide() {
        Wide value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 32 | getSeed<std::uint32_t>();
        }
        return value;
    }
};

}  // namespace generators
