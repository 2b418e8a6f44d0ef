// The Mersenne Twister's block work in three forms: one word at a time, four words at a time with
// SSE2 and eight at a time with AVX2. All three give the same words; the generator uses the
// widest form that the processor runs (widestVectorForm).
#pragma once

#include <cstdint>

#include "generators/vector_form.h"

namespace generators::twister {

inline constexpr int stateSize = 624;
inline constexpr int shift = 397;
inline constexpr std::uint32_t matrix = 0x9908B0DF;
inline constexpr std::uint32_t upperMask = 0x80000000;
inline constexpr std::uint32_t lowerMask = 0x7FFFFFFF;

// The published tempering of MT19937, in place: of one word, or of a register of words at once in
// the vector forms.
template <typename Words>
constexpr void temperInPlace(Words& y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
}

constexpr std::uint32_t temper(std::uint32_t y) {
    temperInPlace(y);
    return y;
}

// The published twist of the whole block, in place. `form` must be one that the processor runs.
void regenerate(VectorForm form, std::uint32_t* block);

// Stores the next `count` tempered words in `values`, as `stores` says, starting at word `index` of
// the block (the stateSize index means used up) and regenerating the block whenever it is used up
// before the next word. Returns the index after the last word taken: the same words and the same
// index as `count` draws one by one.
std::int32_t draw(VectorForm form, Stores stores, std::uint32_t* block, std::int32_t index,
                  std::uint32_t* values, std::int64_t count);

}  // namespace generators::twister
