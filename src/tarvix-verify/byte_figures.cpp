#include "tarvix-verify/byte_figures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tarvix-verify/distributions.h"

namespace verify {
namespace {

__extension__ typedef unsigned __int128 Wide;
__extension__ typedef __int128 SignedWide;

}  // namespace

// A stretch of 32768 products stays below 2^32, so the sums of whole stretches are 32-bit ones,
// which the compiler adds up in vector registers.
std::uint64_t pairProductSum(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t stretch = 32768;
    std::uint64_t sum = 0;
    std::size_t start = 0;
    for (; start + stretch < bytes.size(); start += stretch) {
        const std::uint8_t* part = bytes.data() + start;
        std::uint32_t partSum = 0;
        for (std::size_t i = 0; i < stretch; ++i) {
            partSum += std::uint32_t{part[i]} * part[i + 1];
        }
        sum += partSum;
    }
    for (std::size_t i = start; i + 1 < bytes.size(); ++i) {
        sum += std::uint32_t{bytes[i]} * bytes[i + 1];
    }
    return sum;
}

ByteFigures ByteSums::figures(const FileByteCounts& counts) const {
    ByteFigures figures;
    figures.bytes = bytes;
    if (bytes == 0) {
        const double undefined = std::numeric_limits<double>::quiet_NaN();
        figures.chiSquare = figures.chiSquareExceeded = figures.mean = undefined;
        figures.onesDeviations = figures.meanDeviations = undefined;
        return figures;
    }
    const auto n = static_cast<double>(bytes);

    // The chi-square sum((c - n/256)^2 / (n/256)) as sum((256 c - n)^2) / (256 n), exact up to
    // the one division.
    Wide squares = 0;
    std::uint64_t sum = 0;
    std::uint64_t sumOfSquares = 0;
    std::uint64_t ones = 0;
    double entropy = 0;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        const std::uint64_t count = counts[value];
        const SignedWide deviation = SignedWide{256} * count - bytes;
        squares += static_cast<Wide>(deviation * deviation);
        sum += count * value;
        sumOfSquares += count * value * value;
        ones += count * static_cast<std::uint64_t>(std::popcount(value));
        if (count > 0) {
            const double share = static_cast<double>(count) / n;
            entropy -= share * std::log2(share);
        }
    }
    figures.chiSquare = static_cast<double>(static_cast<long double>(squares) / (256.0L * bytes));
    figures.chiSquareExceeded = chiSquareTails(figures.chiSquare, 255).upper;
    figures.mean = static_cast<double>(sum) / n;
    figures.entropyBitsPerByte = entropy;
    figures.ones = ones;
    figures.onesDeviations = (static_cast<double>(ones) - 4 * n) / std::sqrt(2 * n);
    figures.meanDeviations = (figures.mean - 127.5) / std::sqrt(5461.25 / n);

    // ent's coefficient: (n t1 - t2^2) / (n t3 - t2^2) with t1 the sum of the products of
    // neighbours (the last byte's neighbour being the first), t2 the sum and t3 the sum of
    // squares.
    const Wide products = pairProducts + std::uint64_t{last} * first;
    const Wide squaredSum = Wide{sum} * sum;
    const SignedWide denominator = static_cast<SignedWide>(Wide{bytes} * sumOfSquares - squaredSum);
    if (denominator != 0) {
        const SignedWide numerator =
            static_cast<SignedWide>(Wide{bytes} * products) - static_cast<SignedWide>(squaredSum);
        figures.serialCorrelation = static_cast<double>(static_cast<long double>(numerator) /
                                                        static_cast<long double>(denominator));
    }
    return figures;
}

}  // namespace verify
