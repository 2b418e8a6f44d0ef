// The bytes that a recorded worker's last pass wrote into its file, made anew from the start
// state that the result file records: the generator is built as tarvix builds it, given the
// recorded state and moved ahead over the passes before the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "generators/catalogue_entry.h"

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

// The stream of `generator`, a generator of the catalogue that records its state, from `state`
// on, less its first `skippedBytes` (a whole number of values). Throws StateError, also for a
// generator that records no state, and generators::GeneratorSourceFailure when the generator
// cannot be built (it seeds itself before it takes the state).
std::unique_ptr<ExpectedStream> expectedStream(const generators::CatalogueEntry& generator,
                                               std::span<const std::uint64_t> state,
                                               std::uint64_t skippedBytes);

}  // namespace verify
