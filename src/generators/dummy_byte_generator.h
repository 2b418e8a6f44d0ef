#pragma once

#include <cstdint>

#include "generators/abstract_random_number_generator.h"

namespace generators {

// Does no work and yields the byte 0, so that its benchmark shows what the loop and the calls
// through the interface cost on their own.
class DummyByteGenerator final : public AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    DummyByteGenerator() { seed(); }

    std::uint8_t next() override { return 0; }
};

}  // namespace generators
