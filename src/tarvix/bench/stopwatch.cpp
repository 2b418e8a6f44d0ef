/*
 * Times a scope with the performance counter and lets the program seams replace the measured
 * interval afterwards. The caller's variable is set only when the Stopwatch is destroyed, so its
 * scope must close before that variable is read.
 */
#include "tarvix/bench/stopwatch.h"

#include "platform/timer.h"
#include "tarvix/common/program_seams.h"

namespace tarvix {
namespace {
std::int64_t readCounter() {
    platform::LARGE_INTEGER counter{};
    platform::QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}
}  // namespace

Stopwatch::Stopwatch(Interval& elapsed) : elapsed_(elapsed), start_(readCounter()) {}

Stopwatch::~Stopwatch() {
    // Read first, so that the frequency query stays outside the measured interval.
    const std::int64_t end = readCounter();
    platform::LARGE_INTEGER frequency{};
    platform::QueryPerformanceFrequency(&frequency);
    elapsed_ = {end - start_, frequency.QuadPart};
}

Interval reportedPassTime(Interval measured, std::uint32_t threadIndex, std::int32_t pass) {
    const auto scripted = programSeams().passTimes;
    return scripted ? scripted(threadIndex, pass) : measured;
}

Interval reportedWallTime(Interval measured) {
    const auto scripted = programSeams().wallTime;
    return scripted ? scripted() : measured;
}

}  // namespace tarvix
