#pragma once

#include <cstdint>

namespace tarvix {

// A measured span of the performance counter: its counts and the counter's frequency. Whole
// milliseconds are what the result line shows; the counts stay beside them for any finer figure,
// which then needs no second reading of the counter.
struct Interval {
    std::int64_t counts = 0;
    std::int64_t frequency = 1;  // counts per second

    // counts * 1000 / frequency in signed 64-bit integers, truncated toward zero.
    std::int64_t wholeMilliseconds() const { return counts * 1000 / frequency; }
    double seconds() const { return static_cast<double>(counts) / static_cast<double>(frequency); }
};

}  // namespace tarvix
