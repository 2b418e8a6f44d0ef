#pragma once

#include <pcg_random.hpp>

#include <cstdint>

#include "generators/abstract_random_number_generator.h"

namespace generators {

// O'Neill's PCG64 as Debian's pcg-cpp defines it (pcg64: a 128-bit linear congruential state
// with a selectable stream, 64-bit values by the XSL-RR output function).
//
// Seeding draws eight values from the seed source: four make the 128-bit initial state and four
// the stream, the first value the most significant.
class Pcg64 final : public AbstractRandomNumberGenerator<std::uint64_t> {
  public:
    using Engine = pcg64;
    using Wide = pcg_extras::pcg128_t;

    Pcg64() { seed(); }

    void seed() override {
        const Wide initialState = seedWide();
        engine = Engine(initialState, seedWide());
    }

    std::uint64_t next() override { return engine(); }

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
