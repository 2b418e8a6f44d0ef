// The bytes that a recorded worker's last pass wrote into its file, made anew from the start
// state that the result file records: the generator is built as tarvix builds it, given the
// recorded state and moved ahead over the passes before the last one, by a jump where it has one
// (generators/jump_ahead.h), else by drawing every value.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "generators/catalogue_entry.h"
#include "generators/jump_ahead.h"

namespace verify {

class ExpectedStream {
  public:
    virtual ~ExpectedStream() = default;
    // The stream's next bytes, made straight into `bytes` (wherever they begin in a value).
    virtual void read(std::span<std::uint8_t> bytes) = 0;
};

// A start state that no state of its generator could be.
class StateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether the streams of `generator` jump over the values they skip rather than draw them.
bool jumpsAhead(const generators::CatalogueEntry& generator);

// The stream of `generator`, a generator of the catalogue that records its state, from `state`
// on, less its first `skippedValues` values. A stream that draws them adds the bytes drawn to
// `drawn` as it goes, for a display of progress. Throws StateError, also for a generator that
// records no state, and generators::GeneratorSourceFailure when the generator cannot be built (it
// seeds itself before it takes the state).
std::unique_ptr<ExpectedStream> expectedStream(const generators::CatalogueEntry& generator,
                                               std::span<const std::uint64_t> state,
                                               generators::Steps skippedValues,
                                               std::atomic<std::uint64_t>* drawn = nullptr);

// The bytes per second at which `generator` draws from `state`, measured on a few MiB: for the
// time that drawing the skipped values will take.
double drawingRate(const generators::CatalogueEntry& generator,
                   std::span<const std::uint64_t> state);

}  // namespace verify
