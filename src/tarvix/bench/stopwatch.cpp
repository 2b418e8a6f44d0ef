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

std::int64_t Interval::wholeMilliseconds() const {
    return Stopwatch::millisecondsBetween(0, counts, frequency);
}

double Interval::seconds() const {
    return static_cast<double>(counts) / static_cast<double>(frequency);
}

Stopwatch::Stopwatch(Interval& elapsed) : elapsed_(elapsed), start_(readCounter()) {}

Stopwatch::~Stopwatch() {
    const std::int64_t end = readCounter();
    platform::LARGE_INTEGER frequency{};
    platform::QueryPerformanceFrequency(&frequency);
    elapsed_ = {end - start_, frequency.QuadPart};
}

std::int64_t Stopwatch::millisecondsBetween(std::int64_t start, std::int64_t end,
                                            std::int64_t frequency) {
    return (end - start) * 1000 / frequency;
}

}  // namespace tarvix
