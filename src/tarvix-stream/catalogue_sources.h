// The generators of the catalogue (generators/catalogue.h) as byte sources: each built as one of
// tarvix's workers builds it, seeding itself through the seed source, and filled by the fill pass
// of tarvix's workers (generators::fillValuesFrom).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "generators/catalogue_entry.h"
#include "tarvix-stream/byte_source.h"

namespace stream {

// A start state given back that no state of the generator could be, or a state given to one that
// records none.
class StateRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The source of `generator`, an entry of the catalogue that the build holds. With `state` it
// continues the stream from there: the generator is built, seeds itself, then takes the state.
// Throws StateRefused, and generators::GeneratorSourceFailure where the generator's source
// cannot deliver. Only a processor that may run the entry's instruction may fill from it.
std::unique_ptr<ByteSource> catalogueSource(
    const generators::CatalogueEntry& generator,
    std::optional<std::span<const std::uint64_t>> state = std::nullopt);

}  // namespace stream
