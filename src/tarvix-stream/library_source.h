// The generator of a library of the user's own (generators/generator_library.h) as a byte
// source: made and seeded as tarvix's workers make it, and filled as they fill it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "generators/generator_library.h"
#include "tarvix-stream/byte_source.h"

namespace stream {

// The source of `library`'s generator; with `state` it continues the stream from there. Throws
// StateRefused (tarvix-stream/catalogue_sources.h), and generators::GeneratorSourceFailure
// where the library cannot make a generator.
std::unique_ptr<ByteSource> librarySource(
    const generators::GeneratorLibrary& library,
    std::optional<std::span<const std::uint64_t>> state = std::nullopt);

}  // namespace stream
