/*
 * Measures a scope by reading the performance counter at both ends and stores the raw difference
 * with the counter's frequency, leaving conversion to Interval.
 */
#include "tarvix/bench/stopwatch.h"

#include "platform/timer.h"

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
    // Read before the frequency query, which therefore is not timed.
    const std::int64_t end = readCounter();
    platform::LARGE_INTEGER frequency{};
    platform::QueryPerformanceFrequency(&frequency);
    elapsed_ = {end - start_, frequency.QuadPart};
}

}  // namespace tarvix
