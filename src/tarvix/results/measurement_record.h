// Everything the result files tell about one call of the program: when, where and how it ran,
// and the figures of every run that took place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine_facts.h"
#include "tarvix/bench/run_result.h"

namespace tarvix {

// The settings of the call, for the result files: what the command line said where the files
// state the user's words, and what the runs used, after the plan's rules, for the rest.
struct CallSettings {
    struct AsGiven {
        // In the user's unit; the runs take the buffer size in bytes.
        std::int64_t bufferMbyte = 0;
        // The command line after the program name, word for word: it names every option, also
        // those that no other field shows.
        std::vector<std::string> arguments;
    };
    struct Effective {
        std::int32_t iterations = 0;
        // The single count 1 when none was given.
        std::vector<std::int32_t> threadCounts;
        // False without buffers to write, whatever the command line said.
        bool writeToFile = true;
        bool writeToMemory = true;
        bool bindToCore = true;
        bool append = false;
    };
    AsGiven asGiven;
    Effective effective;
};

struct MeasurementRecord {
    std::string date;  // ISO 8601, e.g. "2026-12-22T06:14:51+00:00"
    std::string executable;
    std::string version;
    bool releaseBuild = true;
    platform::MachineFacts machine;
    CallSettings settings;
    std::vector<RunResult> runs;
};

// "Marsaglia/threads:4": the name under which a run appears in the result files, as Google
// Benchmark names a benchmark and its thread count.
inline std::string benchmarkName(const RunResult& run) {
    return std::string(run.generator.label) + "/threads:" + std::to_string(run.threadCount);
}

}  // namespace tarvix
