#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "generators/catalogue_entry.h"
#include "tarvix/bench/pass_spread.h"
#include "tarvix/common/interval.h"

namespace tarvix {

// Where one worker's stream began: its generator's state right before its first pass, as the
// generator records it (generators/recorded_state.h), and the byte offset of its buffer in the
// run's file; none when the run wrote no file or wrote into a device or a pipe.
struct WorkerStart {
    std::vector<std::uint64_t> state;
    std::optional<std::int64_t> fileOffset;
};

// The figures of one finished run, as its result line shows them.
struct RunResult {
    // The generator that ran, with its run's names and file.
    generators::CatalogueEntry generator;
    std::int32_t threadCount = 0;
    // The workers' best pass times summed and divided by the thread count, truncated.
    std::int64_t averageBestMs = 0;
    std::int64_t wallMs = 0;
    // The same wall time in the counter's own counts.
    Interval wall;
    double rate = 0;  // MByte/s
    // The hardware generators' failure counts, summed over the workers.
    std::int64_t invalid = 0;
    std::int64_t exceeded = 0;
    // The finer pass times behind the whole milliseconds, for the result files.
    PassSpread passMicroseconds;
    // The processors the workers were spread over: worker i on the (i mod this)-th of them.
    std::uint32_t allowedProcessors = 0;
    // Each worker's processor as the system numbers it, in worker order, -1 where the system
    // refused the pin; empty when the workers were not pinned.
    std::vector<std::int32_t> pinnedProcessors;
    // Every worker's start, in worker order, for generators with a recorded state when the
    // result files ask for them; empty otherwise.
    std::vector<WorkerStart> workerStarts;
};

// Told a run's figures as soon as the run has ended, and its file holds its buffers.
using RunFinished = std::function<void(const RunResult& result)>;

}  // namespace tarvix
