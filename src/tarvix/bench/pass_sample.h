// Short samples taken before a call's first run, from which --progress estimates how long the
// call will take: one worker's pass of each generator over a small buffer, and a slice of the
// warm-up. They run the same worker code as the runs, on a thread of their own, print nothing
// and write no file.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/threads.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/bench/run_settings.h"
#include "tarvix/common/byte_counts.h"

namespace tarvix {

// The buffers of a sample: a small one first, which is all that a slow generator (the seed
// instruction delivers well under a MByte per second) needs; a larger one when the small pass was
// too short to time well.
inline constexpr std::int64_t smallSampleBytes = 64 * 1024;
inline constexpr std::int64_t largeSampleBytes = 4 * bytesPerMByte;
inline constexpr double wellTimedSampleSeconds = 0.01;
inline constexpr std::int32_t largeSamplePasses = 2;

// The seconds of one worker's pass of G, the generator of `generator`, per byte of its buffer,
// fill or draw-only as `run` says, on a processor of its own; none when the generator's source
// could not deliver (its run will then end the program with the reason).
template <typename G>
std::optional<double> sampleSecondsPerByte(const generators::CatalogueEntry& generator,
                                           const RunSettings& run) {
    RunSettings sample = run;
    sample.keepPassTimes = false;
    sample.recordStartStates = false;
    double secondsPerByte = 0;
    for (const std::int64_t bytes : {smallSampleBytes, largeSampleBytes}) {
        sample.bufferSize = bytes;
        sample.iterations = bytes == smallSampleBytes ? 1 : largeSamplePasses;
        auto worker = prepareWorkers<G>(1, sample, generator.library);
        platform::ResumeThread(worker.handles[0]);
        platform::waitForAllThreads(worker.handles.get(), 1);
        if (!worker.params[0].failure.empty()) {
            return std::nullopt;
        }
        const double seconds = worker.params[0].bestPass.seconds();
        secondsPerByte = seconds / static_cast<double>(bytes);
        if (seconds >= wellTimedSampleSeconds) {
            break;
        }
    }
    return secondsPerByte;
}

// The seconds of a run's warm-up, from the shortest of a few 64ths of it.
double sampleWarmUpSeconds();

}  // namespace tarvix
