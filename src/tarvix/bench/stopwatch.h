#pragma once

#include <cstdint>

namespace tarvix {

// A measured span of the performance counter: its counts and the counter's frequency. Whole
// milliseconds are what the result line shows; the counts stay beside them for any finer figure,
// which then needs no second reading of the counter.
struct Interval {
    std::int64_t counts = 0;
    std::int64_t frequency = 1;  // counts per second

    std::int64_t wholeMilliseconds() const;
    double seconds() const;
};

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
                                            std::int64_t frequency);

  private:
    Interval& elapsed_;
    std::int64_t start_;
};

namespace test_hooks {
// Times that a test scripts in place of the counter's. The run and its workers consult them only
// after the real interval has ended, so a script changes what is reported, never what is run.
// Set on the main thread before a run; the sources must be safe to call from several workers at
// once. Null restores the performance counter's own times.
using PassTimeSource = Interval (*)(std::uint32_t threadIndex, std::int32_t pass);
using WallTimeSource = Interval (*)();

inline PassTimeSource& scriptedPassTimes() {
    static PassTimeSource source = nullptr;
    return source;
}
inline WallTimeSource& scriptedWallTime() {
    static WallTimeSource source = nullptr;
    return source;
}
inline void scriptPassTimes(PassTimeSource source) {
    scriptedPassTimes() = source;
}
inline void scriptWallTime(WallTimeSource source) {
    scriptedWallTime() = source;
}

// The pass time to report: the script's for this worker and pass (0 for the first), else
// `measured`.
inline Interval passTime(Interval measured, std::uint32_t threadIndex, std::int32_t pass) {
    return scriptedPassTimes() ? scriptedPassTimes()(threadIndex, pass) : measured;
}
// The wall time to report: the script's, else `measured`.
inline Interval wallTime(Interval measured) {
    return scriptedWallTime() ? scriptedWallTime()() : measured;
}
}  // namespace test_hooks

}  // namespace tarvix
