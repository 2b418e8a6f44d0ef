// Clocks: the high-resolution performance counter and the millisecond tick count.
//
// Elsewhere than on Windows the performance counter is the monotonic clock in nanoseconds, with a
// frequency of 1,000,000,000 counts per second, and the tick count is the milliseconds since boot,
// wrapped to 32 bits as Windows wraps it.
#pragma once

#include "platform/windows_names.h"

namespace platform {

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD GetTickCount();

}  // namespace platform
