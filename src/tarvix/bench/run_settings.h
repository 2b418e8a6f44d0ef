#pragma once

#include <algorithm>
#include <cstdint>

namespace tarvix {

// What a run reads of the program's settings. The driver hands it to every run, with the buffer
// size already in bytes; a run and its workers never change it.
struct RunSettings {
    std::int64_t bufferSize = 0;  // bytes per worker
    std::int32_t iterations = 1;  // timed passes per worker, at least 1
    bool writeToFile = true;
    bool writeToMemory = true;
    bool append = false;
    bool bindToCore = true;
    // Whether the workers keep every pass's time for the result files.
    bool keepPassTimes = false;
    // Whether the workers of generators with a recorded state (generators/recorded_state.h) note
    // where their streams begin, for the JSON file.
    bool recordStartStates = false;
};

// Pass times kept per worker at the most: 16 MiB of them, so that a call with a huge pass count
// does not claim its memory up front.
inline constexpr std::int32_t maxKeptPassTimes = 1 << 20;

// The pass times that each worker keeps for the result files: none without them.
inline std::int32_t keptPassTimes(const RunSettings& run) {
    return run.keepPassTimes ? std::min(run.iterations, maxKeptPassTimes) : 0;
}

}  // namespace tarvix
