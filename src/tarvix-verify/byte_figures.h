// ent's figures of a file's bytes, computed as ent (Debian's ent) computes them: the chi-square
// of the 256 byte counts against equal counts, with the probability that random bytes exceed
// it; the arithmetic mean; the entropy in bits per byte; and the serial correlation coefficient
// of each byte with the next, the last byte paired with the first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace verify {

using FileByteCounts = std::array<std::uint64_t, 256>;

struct ByteFigures {
    std::uint64_t bytes = 0;
    // Undefined (NaN) for an empty file.
    double chiSquare = 0;
    // The probability that random bytes give a chi-square at least this large: ent's "would
    // exceed this value" percentage, divided by 100.
    double chiSquareExceeded = 0;
    double mean = 0;
    double entropyBitsPerByte = 0;
    // None where every byte is the same (ent: "undefined (all values equal!)").
    std::optional<double> serialCorrelation;
    // The one bits among the 8 per byte, and how far they and the mean lie from what random
    // bytes give, in standard deviations (about normal: 4 n ones with the variance 2 n, and the
    // mean 127.5 with the variance 5461.25 / n). Undefined (NaN) for an empty file.
    std::uint64_t ones = 0;
    double onesDeviations = 0;
    double meanDeviations = 0;
};

// The sums of the products of neighbouring bytes, each byte times the next one.
std::uint64_t pairProductSum(std::span<const std::uint8_t> bytes);

// The sums behind the figures besides the byte counts. Exact integers: no figure depends on how the
// file was cut into pieces.
struct ByteSums {
    std::uint64_t bytes = 0;
    // The sum of every byte times the byte after it.
    std::uint64_t pairProducts = 0;
    std::uint8_t first = 0;
    std::uint8_t last = 0;

    // The figures of the bytes, whose counts are `counts`.
    ByteFigures figures(const FileByteCounts& counts) const;
};

}  // namespace verify
