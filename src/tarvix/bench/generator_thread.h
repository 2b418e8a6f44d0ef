// The worker of a run: set-up first, then the timed passes over its buffer.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>

#include "generators/bulk_fill.h"
#include "generators/generator_failure.h"
#include "generators/generator_library.h"
#include "generators/hardware_generators.h"
#include "generators/optimisation_barrier.h"
#include "generators/recorded_state.h"
#include "platform/processor.h"
#include "platform/threads.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/thread_params.h"

namespace tarvix {

// A draw-only pass: as many values as the buffer would hold, each fully computed and then
// dropped. Without the barrier the compiler would leave out whatever only shapes a discarded value
// (the Mersenne Twister's tempering, the congruential generator's shift).
template <typename G>
inline void drawPass(G& generator, std::int64_t elementCount) {
    for (std::int64_t i = 0; i < elementCount; ++i) {
        generators::keep(generator());
    }
}

// One pass, fill or draw-only as the record says, and its time. Nothing but the element loop runs
// between the two readings of the counter.
template <typename G, typename T>
Interval timedPass(G& generator, ThreadParams<T>& params, std::int64_t elementCount) {
    Interval elapsed;
    {
        Stopwatch stopwatch(elapsed);
        if (params.writeToMemory) {
            generators::fillValuesFrom(generator, params.buffer, elementCount);
        } else {
            drawPass(generator, elementCount);
        }
    }
    return elapsed;
}

// The worker's passes: keeps the shortest in bestPass and, in whole milliseconds, in bestMs, and
// the generator's failure counts, totals over all passes so far, in invalid and exceeded. The
// shortest in counts is also the shortest in whole milliseconds, which never decrease as the
// counts grow.
template <typename G, typename T>
void runPasses(G& generator, ThreadParams<T>& params) {
    const std::int64_t elementCount = params.bufferSize / static_cast<std::int64_t>(sizeof(T));
    Interval best{std::numeric_limits<std::int64_t>::max(), 1};
    for (std::int32_t pass = 0; pass < params.iterations; ++pass) {
        const Interval time =
            reportedPassTime(timedPass(generator, params, elementCount), params.threadIndex, pass);
        if (time.counts < best.counts) {
            best = time;
        }
        if (pass < params.passTimesKept) {
            params.passTimes[pass] = time;
        }
        params.invalid = generator.invalidCount;
        params.exceeded = generator.exceededCount;
        params.passesDone.store(pass + 1, std::memory_order_relaxed);
    }
    params.bestPass = best;
    params.bestMs = best.wholeMilliseconds();
}

// Pins the calling worker to its processor, when asked to, and notes which processor that is;
// raises its priority. A worker that stays unpinned or unraised still measures.
template <typename T>
void settleWorkerThread(ThreadParams<T>& params) {
    if (params.bindToCore) {
        const auto processor =
            platform::pinCurrentThreadToProcessor(params.threadIndex % params.numCores);
        params.pinnedProcessor = processor ? static_cast<std::int32_t>(*processor) : -1;
    }
    using namespace platform::windows_names;  // THREAD_PRIORITY_TIME_CRITICAL, a macro on Windows
    platform::SetThreadPriority(platform::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

// The worker's own generator: a class of the catalogue makes and seeds itself; a generator of the
// user's own is made by the worker's library.
template <typename G, typename T>
G workersGenerator(const ThreadParams<T>& params) {
    if constexpr (std::constructible_from<G, const generators::GeneratorLibrary&>) {
        return G(*params.library);
    } else {
        return G();
    }
}

// The thread function: builds its own generator, which seeds itself, and makes its passes.
// Touches nothing but its own record, buffer and generator. A source that cannot deliver, while
// the generator seeds itself or during a pass, ends the worker with its line in the record: the
// run reads it once every worker has ended.
template <typename G>
platform::DWORD generatorThread(platform::LPVOID parameter) {
    auto& params = *static_cast<ThreadParams<typename G::ValueType>*>(parameter);
    settleWorkerThread(params);
    try {
        G generator = workersGenerator<G>(params);
        if constexpr (generators::ShowsItsState<G>) {
            if (params.recordStartState) {
                params.startState = generator.stateWords();
            }
        }
        runPasses(generator, params);
    } catch (const generators::GeneratorSourceFailure& failure) {
        params.failure = failure.what();
    }
    return 0;
}

// The worker of the hardware runs: the same routine, compiled for the hardware random-number
// instruction and with every call inlined into it, so that its passes hold the instruction and
// the retry loop themselves instead of calling get or next once per value. A function that is
// not compiled for the instruction cannot inline one that is, which is why this one routine, and
// no other, carries the target.
template <typename G>
TARVIX_HARDWARE_RANDOM_TARGET __attribute__((flatten)) platform::DWORD hardwareGeneratorThread(
    platform::LPVOID parameter) {
    return generatorThread<G>(parameter);
}

// The start routine of a run of G's workers.
template <typename G>
constexpr platform::LPTHREAD_START_ROUTINE workerRoutine() {
    if constexpr (generators::executesHardwareInstruction<G>) {
        return &platform::startRoutine<&hardwareGeneratorThread<G>>;
    } else {
        return &platform::startRoutine<&generatorThread<G>>;
    }
}

}  // namespace tarvix
