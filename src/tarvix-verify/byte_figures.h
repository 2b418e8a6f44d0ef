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
};

// The sums behind the figures besides the byte counts, gathered in one pass over the bytes in
// order. Exact integers: no figure depends on how the file was cut into pieces.
class ByteSums {
  public:
    // The file's next bytes.
    void add(std::span<const std::uint8_t> bytes);

    // The figures of the bytes so far, whose counts are `counts`.
    ByteFigures figures(const FileByteCounts& counts) const;

  private:
    std::uint64_t bytes_ = 0;
    // The sum of every byte times the byte after it.
    std::uint64_t pairProducts_ = 0;
    std::uint8_t first_ = 0;
    std::uint8_t last_ = 0;
};

}  // namespace verify
