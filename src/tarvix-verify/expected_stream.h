// The bytes that a recorded worker's last pass wrote into its file, made anew from the start
// state that the result file records: the generator is built as tarvix builds it, given the
// recorded state and moved ahead over the passes before the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "tarvix-verify/call_record.h"

namespace verify {

class ExpectedStream {
  public:
    virtual ~ExpectedStream() = default;
    // The stream's next bytes.
    virtual void read(std::span<std::uint8_t> bytes) = 0;
};

// A start state that no state of its generator could be.
class StateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The value size of the generator's values, in bytes.
std::size_t valueBytes(Generator generator);

// The stream of `generator` from `state` on, less its first `skippedBytes` (a whole number of
// values). Throws StateError, and generators::GeneratorSourceFailure when the generator cannot be
// built (it seeds itself before it takes the state).
std::unique_ptr<ExpectedStream> expectedStream(Generator generator,
                                               std::span<const std::uint64_t> state,
                                               std::uint64_t skippedBytes);

}  // namespace verify
