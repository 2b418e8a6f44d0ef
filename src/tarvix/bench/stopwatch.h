#pragma once

#include <cstdint>

namespace tarvix {

// Scoped millisecond timer on the performance counter: construction starts the interval, and
// destruction stores its length in whole milliseconds into the caller's variable.
class Stopwatch {
  public:
    explicit Stopwatch(std::int64_t& elapsedMs);
    ~Stopwatch();

    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    // (end - start) * 1000 / frequency in signed 64-bit integers, truncated toward zero.
    static std::int64_t millisecondsBetween(std::int64_t start, std::int64_t end,
                                            std::int64_t frequency);

  private:
    std::int64_t& elapsedMs_;
    std::int64_t start_;
};

}  // namespace tarvix
