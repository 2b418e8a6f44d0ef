#include "tarvix/bench/run_limits.h"

#include <algorithm>
#include <limits>

#include "platform/system_limits.h"
#include "platform/threads.h"
#include "tarvix/bench/run_failures.h"
#include "tarvix/bench/thread_params.h"

namespace tarvix {

std::uint64_t runMemoryBytes(std::int32_t threadCount, const RunSettings& run) {
    // Every worker's record is of one size, whatever its value type: the buffer is a pointer.
    static_assert(sizeof(ThreadParams<std::uint8_t>) == sizeof(ThreadParams<std::uint64_t>));
    constexpr std::uint64_t bookkeeping =
        sizeof(ThreadParams<std::uint64_t>) + sizeof(platform::HANDLE);
    const std::uint64_t perWorker =
        bookkeeping + (run.writeToMemory ? static_cast<std::uint64_t>(run.bufferSize) : 0);
    const auto workers = static_cast<std::uint64_t>(std::max<std::int32_t>(threadCount, 0));
    if (workers != 0 && perWorker > std::numeric_limits<std::uint64_t>::max() / workers) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return workers * perWorker;
}

void refuseRunsBeyondLimits(std::int32_t threadCount, const RunSettings& run) {
    if (const auto threads = platform::threadLimit();
        threads && static_cast<std::uint64_t>(threadCount) > threads->threads) {
        failThreadsBeyondLimit(threadCount, *threads);
    }
    const std::uint64_t required = runMemoryBytes(threadCount, run);
    if (const auto memory = platform::memoryLimit(); memory && required > memory->bytes) {
        failMemoryBeyondLimit(threadCount, run, required, *memory);
    }
}

}  // namespace tarvix
