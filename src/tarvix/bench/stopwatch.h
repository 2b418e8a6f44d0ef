#pragma once

#include <cstdint>

#include "tarvix/common/interval.h"

namespace tarvix {

// The program's measured times: each is taken by a Stopwatch and reported through one of the
// functions below, the one place where a test's script (tarvix/common/program_seams.h) may stand
// in for it, after the real interval has ended.

// Scoped timer on the performance counter: construction starts the interval, and destruction
// stores it into the caller's variable.
class Stopwatch {
  public:
    explicit Stopwatch(Interval& elapsed);
    ~Stopwatch();

    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

  private:
    Interval& elapsed_;
    std::int64_t start_;
};

// The time of a worker's pass (0 for the first) that the run reports: the measured one, or a
// test's script for this worker and pass.
Interval reportedPassTime(Interval measured, std::uint32_t threadIndex, std::int32_t pass);

// The wall time of a run's workers that the run reports: the measured one, or a test's script.
Interval reportedWallTime(Interval measured);

}  // namespace tarvix
