// The unit of the programs' sizes and rates, and sums and products of byte counts that stop at
// the largest 64-bit value instead of wrapping, so that an absurd request compares as too large
// rather than as small.
#pragma once

#include <cstdint>
#include <limits>

namespace tarvix {

// The MByte of the command line, the console, the result files and tarvix-verify: 2^20 bytes in
// every one of them, so that their figures agree.
inline constexpr std::int64_t bytesPerMByte = 1'048'576;

inline std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

inline std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

}  // namespace tarvix
