#pragma once

#include <cstddef>
#include <cstdint>

#include "generators/abstract_random_number_generator.h"
#include "generators/bulk_reserve.h"
#include "platform/random_source.h"

namespace generators {

// The operating system's random source, one byte per value, asked in requests of at most
// platform::maxSystemRandomRequest bytes. A fill asks for the buffer in requests of exactly that
// size, straight into the buffer; single draws take the bytes of one request after the other.
//
// There is nothing to seed: the seed is drawn and dropped. A source that refuses ends the run
// (failGeneratorSource).
class SystemRandom final : public AbstractRandomNumberGenerator<std::uint8_t> {
  public:
    static constexpr std::size_t requestSize = platform::maxSystemRandomRequest;

    SystemRandom() { seed(); }

    std::uint8_t next() override { return reserve_.next<std::uint8_t>(produce); }

    void fillValues(std::uint8_t* values, std::int64_t count) {
        reserve_.fill(values, count, produce);
    }

  private:
    // Any amount, in requests of at most requestSize bytes.
    static void produce(unsigned char* bytes, std::size_t size);

    BulkReserve<requestSize, 1> reserve_;
};

}  // namespace generators
