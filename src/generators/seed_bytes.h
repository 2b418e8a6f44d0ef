#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "generators/seed.h"

namespace generators {

// Key material from the seed source: one 32-bit value per four bytes, in order, each value's
// bytes little-endian.
template <std::size_t Size>
std::array<unsigned char, Size> seedBytes() {
    static_assert(Size % 4 == 0);
    std::array<unsigned char, Size> bytes;
    for (std::size_t i = 0; i < Size; i += 4) {
        const std::uint32_t value = getSeed<std::uint32_t>();
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[i + b] = static_cast<unsigned char>(value >> (8 * b));
        }
    }
    return bytes;
}

}  // namespace generators
