#pragma once

#include <cstdint>

#include "tarvix/common/interval.h"

namespace tarvix {

// Scoped timer on the performance counter: construction starts the interval, and destruction
// stores it into the caller's variable.
class Stopwatch {
  public:
    explicit Stopwatch(Interval& elapsed);
    ~Stopwatch();

    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    // (end - start) * 1000 / frequency in signed 64-bit integers, truncated toward zero.
    static std::int64_t millisecondsBetween(std::int64_t start, std::int64_t end,
                                            std::int64_t frequency) {
        return Interval{end - start, frequency}.wholeMilliseconds();
    }

  private:
    Interval& elapsed_;
    std::int64_t start_;
};

}  // namespace tarvix
