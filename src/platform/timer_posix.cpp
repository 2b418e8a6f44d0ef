/*
 * Reads every clock through one helper in nanoseconds, so the counter's frequency is a constant
 * and the tick count only needs dividing.
 */
#include "platform/timer.h"

#include <time.h>

#include "platform/system_answers.h"

namespace platform {
namespace {
constexpr long long nanosecondsPerSecond = 1'000'000'000;

long long readClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}
}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = readClock(CLOCK_MONOTONIC);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = nanosecondsPerSecond;
    return TRUE;
}

DWORD ownTickCount() {
    // CLOCK_BOOTTIME keeps counting through suspend, like the Windows tick count.
    const long long milliseconds = readClock(CLOCK_BOOTTIME) / 1'000'000;
    // The cast keeps the low 32 bits: after 4,294,967,295 ms, about 49.7 days, the count goes on
    // from 0.
    return static_cast<DWORD>(milliseconds);
}

}  // namespace platform
