// The unit of the programs' sizes and rates, sums and products of byte counts that stop at the
// largest 64-bit value instead of wrapping, so that an absurd request compares as too large
// rather than as small, and a byte count as a command line gives it.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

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

// The count of bytes that `text` gives: decimal digits alone, exact, within 64 bits; none for
// anything else (a sign, a blank, a unit, a fraction, a count beyond 64 bits).
inline std::optional<std::uint64_t> byteCountOf(std::string_view text) {
    std::uint64_t count = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() ||
        stop != end) {
        return std::nullopt;
    }
    return count;
}

}  // namespace tarvix
