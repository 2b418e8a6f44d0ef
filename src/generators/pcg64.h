#pragma once

#include <pcg_random.hpp>

#include <array>
#include <cstdint>

#include "generators/abstract_random_number_generator.h"

namespace generators {

// O'Neill's PCG64 as Debian's pcg-cpp defines it (pcg64: a 128-bit linear congruential state
// with a selectable stream, 64-bit values by the XSL-RR output function).
//
// Seeding draws eight values from the seed source: four make the 128-bit initial state and four
// the stream, the first value the most significant.
//
// A fill runs the one sequence in lanes. Each step of the state waits for the 128-bit
// multiplication of the step before; four lanes that start at the states after 1, 2, 3 and 4 steps
// and each jump four steps at once (multiplier^4, and the increment summed over the four steps)
// give four independent multiplications per four values. The lanes' values are the values of the
// steps one by one, and the generator then goes on from the state after the last of them.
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

    static constexpr int lanes = 4;

    Pcg64() { seed(); }

    void seed() override {
        const Wide initialState = seedWide();
        engine = Engine(initialState, seedWide());
    }

    std::uint64_t next() override { return engine(); }

    // Stores the next `count` values in `values`, first to last: exactly what `count` calls of get
    // would store, and the generator ends in the same state.
    void fillValues(std::uint64_t* values, std::int64_t count) {
        const Wide multiplier = engine.multiplier();
        const Wide increment = engine.increment();
        Wide lanesAheadMultiplier = 1;
        Wide lanesAheadIncrement = 0;
        std::array<Wide, lanes> states{};
        Wide state = engine.state_;
        for (Wide& lane : states) {
            state = state * multiplier + increment;
            lane = state;
            lanesAheadMultiplier *= multiplier;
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

    Engine engine;

  private:
    static Wide seedWide() {
        Wide value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 32 | getSeed<std::uint32_t>();
        }
        return value;
    }
};

}  // namespace generators
