#pragma once

#include <cstddef>
#include <cstdint>

#include "generators/abstract_random_number_generator.h"
#include "generators/optimisation_barrier.h"

namespace generators {

// Does no work and yields the byte 0: the baseline of the other runs. Its fill stores the buffer
// as fast as the memory takes it, so that another run's fill time less the dummy's is what that
// generator costs; its draw-only pass makes one iteration per value, the cost of the loop and of
// the calls through the interface.
//
// The zero passes the optimisation barrier: a compiler that saw a constant would turn a loop of
// single values into one memset and a draw-only pass into nothing. Through the barrier each
// value of a draw-only pass costs one iteration and no more, and a fill stores the value that the
// barrier gave.
class DummyByteGenerator final : public AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    DummyByteGenerator() { seed(); }

    std::uint8_t next() override { return unforeseeable(std::uint8_t{0}); }

    // Stores `count` values in `values`, what as many calls of get would store, with the
    // processor's string store. For a large count the processor writes whole cache lines without
    // reading them first, which no loop of vector stores does: a buffer in use then takes less
    // than half the time. (The C library's memset does the same for large buffers.)
    void fillValues(std::uint8_t* values, std::int64_t count) {
        storeString(values, next(), static_cast<std::size_t>(count));
    }

  private:
    static void storeString(std::uint8_t* bytes, std::uint8_t value, std::size_t count) {
        asm volatile("rep stosb" : "+D"(bytes), "+c"(count) : "a"(value) : "memory");
    }
};

}  // namespace generators
