// The worker of a run: set-up first, then the timed passes over its buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/threads.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/thread_params.h"

namespace tarvix {

// A fill pass: one get per element, first to last.
template <typename G, typename T>
inline void fillPass(G& generator, T* buffer, std::int64_t elementCount) {
    for (std::int64_t i = 0; i < elementCount; ++i) {
        generator.get(buffer[i]);
    }
}

// A draw-only pass: as many values as the buffer would hold, each discarded.
template <typename G>
inline void drawPass(G& generator, std::int64_t elementCount) {
    for (std::int64_t i = 0; i < elementCount; ++i) {
        generator();
    }
}

// One pass, fill or draw-only as the record says; returns its time in whole milliseconds. Nothing
// but the element loop runs between the two readings of the counter.
template <typename G, typename T>
std::int64_t timedPass(G& generator, ThreadParams<T>& params, std::int64_t elementCount) {
    std::int64_t passMs = 0;
    {
        Stopwatch stopwatch(passMs);
        if (params.writeToMemory) {
            fillPass(generator, params.buffer, elementCount);
        } else {
            drawPass(generator, elementCount);
        }
    }
    return passMs;
}

// The worker's passes: keeps the shortest in bestMs and the generator's failure counts, totals
// over all passes so far, in invalid and exceeded.
template <typename G, typename T>
void runPasses(G& generator, ThreadParams<T>& params) {
    const std::int64_t elementCount = params.bufferSize / static_cast<std::int64_t>(sizeof(T));
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t pass = 0; pass < params.iterations; ++pass) {
        best = std::min(best, timedPass(generator, params, elementCount));
        params.invalid = generator.invalidCount;
        params.exceeded = generator.exceededCount;
    }
    params.bestMs = best;
}

// Pins the calling worker to its processor, when asked to, and raises its priority. Failures are
// not examined: a worker that stays unpinned or unraised still measures.
template <typename T>
void settleWorkerThread(const ThreadParams<T>& params) {
    if (params.bindToCore) {
        platform::pinCurrentThreadToProcessor(params.threadIndex % params.numCores);
    }
    platform::SetThreadPriority(platform::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

// The thread routine: builds its own generator, which seeds itself, and makes its passes.
// Touches nothing but its own record, buffer and generator.
template <typename G>
DWORD WINAPI generatorThread(LPVOID parameter) {
    auto& params = *static_cast<ThreadParams<typename G::ValueType>*>(parameter);
    settleWorkerThread(params);
    G generator;
    runPasses(generator, params);
    return 0;
}

}  // namespace tarvix
