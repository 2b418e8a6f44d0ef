/*
 * Waits for any number of threads by passing consecutive slices of the handle array to
 * WaitForMultipleObjects, one slice after the other. The order doesn't matter, since a thread that
 * ends early simply lets its slice's wait return sooner.
 */
#include "platform/threads.h"

#include <algorithm>
#include <chrono>

namespace platform {

void waitForAllThreads(const HANDLE* handles, std::int32_t count) {
    constexpr auto batchSize = static_cast<std::int32_t>(MAXIMUM_WAIT_OBJECTS);
    for (std::int32_t first = 0; first < count; first += batchSize) {
        // The last batch takes the remainder: 130 handles are waited for as 64, 64 and 2.
        const auto batch = static_cast<DWORD>(std::min(count - first, batchSize));
        WaitForMultipleObjects(batch, handles + first, TRUE, INFINITE);
    }
}

bool waitForAllThreadsFor(const HANDLE* handles, std::int32_t count, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    // One deadline serves the whole set; a full timeout for each batch would let three batches
    // take three times `milliseconds`.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    constexpr auto batchSize = static_cast<std::int32_t>(MAXIMUM_WAIT_OBJECTS);
    for (std::int32_t first = 0; first < count; first += batchSize) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto batch = static_cast<DWORD>(std::min(count - first, batchSize));
        // A batch reached after the deadline is still looked at once: it may have ended.
        const auto timeout = static_cast<DWORD>(std::max<decltype(left)>(left, 0));
        if (WaitForMultipleObjects(batch, handles + first, TRUE, timeout) == WAIT_TIMEOUT) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
