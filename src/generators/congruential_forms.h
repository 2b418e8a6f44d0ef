// The multiplicative congruential generator's fill in three forms: lanes of 32-bit words in
// general-purpose registers, in SSE2's registers and in AVX2's. Every form stores exactly the
// bytes that the recurrence yields one step after the other; the generator uses the widest form
// that the processor runs (widestVectorForm).
#pragma once

#include <cstdint>

#include "generators/vector_form.h"

namespace generators::congruential {

inline constexpr std::uint64_t multiplier = 16807;
inline constexpr std::uint64_t modulusMask = (std::uint64_t{1} << 31) - 1;

// The state after `state`: the product modulo 2^31, a power of two, so a mask and no division.
constexpr std::uint64_t step(std::uint64_t state) {
    return (state * multiplier) & modulusMask;
}

// A state's byte: its bits 11 to 18.
constexpr std::uint8_t byteOf(std::uint64_t state) {
    return static_cast<std::uint8_t>(state >> 11);
}

// Stores the bytes of the next `count` steps from `state` in `bytes`, first to last, as `stores`
// says, and returns the state after them: the bytes and the state of `count` steps one by one.
// `form` must be one that the processor runs.
std::uint64_t fill(VectorForm form, Stores stores, std::uint64_t state, std::uint8_t* bytes,
                   std::int64_t count);

}  // namespace generators::congruential
