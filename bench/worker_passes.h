// The worker's own routine as the benchmarks run it: the very function that tarvix starts each of
// a run's workers with, taken from the program's run table, its generator built and its passes
// made and timed by the worker's code, on the benchmark's thread and over the benchmark's buffer.
// What a benchmark reports of it is the worker's own best pass: the figure that tarvix prints,
// from the same machine code. A benchmark that compiled the worker's template itself would time
// its own copy, which the compiler may well have made otherwise: it decides a loop's registers
// anew in every translation unit. The references beside it are timed the same way, best pass
// against best pass.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <type_traits>

#include "generators/catalogue.h"
#include "platform/memory.h"
#include "tarvix/bench/memory_reserve.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/thread_params.h"
#include "tarvix/common/interval.h"
#include "tarvix/plan/run_table.h"

namespace reference {

// The program's row of generator class G: the run table holds the catalogue's entries in its
// order.
template <typename G>
const tarvix::RunRow& programRowOf() {
    constexpr auto listsG = generators::describeCatalogue(
        []<typename H>(const generators::Listed<H>& /*listed*/) { return std::is_same_v<H, G>; });
    static_assert(std::find(listsG.begin(), listsG.end(), true) != listsG.end(),
                  "not a generator of the catalogue");
    return tarvix::runTable()[static_cast<std::size_t>(
        std::find(listsG.begin(), listsG.end(), true) - listsG.begin())];
}

// The best of `passes` passes of generator class G's worker over `buffer` of `bytes`: fill
// passes, or draw-only passes that leave the buffer alone. Ends the program when the worker's
// generator cannot deliver.
template <typename G>
tarvix::Interval bestWorkerPass(typename G::ValueType* buffer, std::int64_t bytes, bool fill,
                                std::int32_t passes) {
    tarvix::ThreadParams<typename G::ValueType> params;
    params.writeToMemory = fill;
    params.buffer = buffer;
    params.bufferSize = bytes;
    params.iterations = passes;
    params.numCores = 1;
    params.bindToCore = false;
    programRowOf<G>().worker(&params);
    // The buffer is the caller's: the record would give it back to the system.
    params.buffer = nullptr;
    if (!params.failure.empty()) {
        std::cerr << params.failure << "\n";
        std::exit(1);
    }
    return params.bestPass;
}

// A buffer of `bytes` as a run's worker gets its own (platform::allocateLargeBuffer, in huge pages
// where the system has them), taking the pages that a reserve as large handed over a moment
// before, as in a run (tarvix/bench/memory_reserve.h): on the build machine pages that lay free
// for long stored up to a tenth slower even after their first touch. Untouched; null when the
// system has no room.
inline void* bufferAsARunsWorkerGetsIt(std::int64_t bytes) {
    tarvix::MemoryReserve reserve;
    reserve.hold(1, bytes);
    void* buffer = platform::allocateLargeBuffer(static_cast<std::size_t>(bytes));
    reserve.handOver(1);
    return buffer;
}

// The same, touched once, so that no benchmark pays for its first page faults; ends the program
// when the system has no room.
inline void* touchedBufferAsARunsWorkerGetsIt(std::int64_t bytes) {
    void* buffer = bufferAsARunsWorkerGetsIt(bytes);
    if (buffer == nullptr) {
        std::cerr << "no memory for a buffer of " << bytes << " bytes\n";
        std::exit(1);
    }
    std::memset(buffer, 0, static_cast<std::size_t>(bytes));
    return buffer;
}

// The passes of each benchmark iteration, of which it keeps the best, as a worker keeps its best.
inline constexpr std::int32_t passesPerIteration = 3;

// Each iteration's time (for a benchmark with manual time) is the best of its worker's passes.
template <typename G>
void timeWorkerPasses(benchmark::State& state, typename G::ValueType* buffer, std::int64_t bytes,
                      bool fill) {
    for (auto _ : state) {
        state.SetIterationTime(
            bestWorkerPass<G>(buffer, bytes, fill, passesPerIteration).seconds());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Each iteration's time is the shortest of its passes of a reference, `pass`, which handles
// `bytes`, timed by the worker's stopwatch.
template <typename Pass>
void timeBestPasses(benchmark::State& state, std::int64_t bytes, Pass pass) {
    for (auto _ : state) {
        tarvix::Interval best{std::numeric_limits<std::int64_t>::max(), 1};
        for (std::int32_t i = 0; i < passesPerIteration; ++i) {
            tarvix::Interval time;
            {
                tarvix::Stopwatch stopwatch(time);
                pass();
                benchmark::ClobberMemory();
            }
            if (time.counts < best.counts) {
                best = time;
            }
        }
        state.SetIterationTime(best.seconds());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace reference
