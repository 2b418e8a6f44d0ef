#pragma once

#include <cstdint>

#include "generators/abstract_random_number_generator.h"
#include "generators/optimisation_barrier.h"

namespace generators {

// Does no work and yields the byte 0, so that its benchmark shows what the loop and the calls
// through the interface cost on their own.
//
// The zero passes the optimisation barrier: a compiler that saw a constant would turn a fill pass
// into one memset and a draw-only pass into nothing, and the run would show neither the loop nor
// the calls. Through the barrier each element still costs one store (or one iteration) and no
// more.
class DummyByteGenerator final : public AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    DummyByteGenerator() { seed(); }

    std::uint8_t next() override { return unforeseeable(std::uint8_t{0}); }
};

}  // namespace generators
