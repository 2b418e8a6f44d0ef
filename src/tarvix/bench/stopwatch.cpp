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

Stopwatch::Stopwatch(std::int64_t& elapsedMs) : elapsedMs_(elapsedMs), start_(readCounter()) {}

Stopwatch::~Stopwatch() {
    const std::int64_t end = readCounter();
    platform::LARGE_INTEGER frequency{};
    platform::QueryPerformanceFrequency(&frequency);
    elapsedMs_ = millisecondsBetween(start_, end, frequency.QuadPart);
}

std::int64_t Stopwatch::millisecondsBetween(std::int64_t start, std::int64_t end,
                                            std::int64_t frequency) {
    return (end - start) * 1000 / frequency;
}

}  // namespace tarvix
