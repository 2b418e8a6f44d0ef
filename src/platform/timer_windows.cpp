/*
 * Passes each clock request straight on to the system's global function.
 */
#include "platform/timer.h"

#include "platform/system_answers.h"

namespace platform {

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    return ::QueryPerformanceCounter(count);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    return ::QueryPerformanceFrequency(frequency);
}

DWORD ownTickCount() {
    // Without `::` this would call platform::GetTickCount, which comes back here.
    return ::GetTickCount();
}

}  // namespace platform
