// Everything the result files tell about one call of the program: when, where and how it ran,
// and the figures of every run that took place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine_facts.h"
#include "tarvix/bench/run_result.h"

namespace tarvix {

// The settings of the call as the user gave them (the buffer size in MByte).
struct CallSettings {
    std::int64_t bufferMbyte = 0;
    std::int32_t iterations = 0;
    std::vector<std::int32_t> threadCounts;
    bool writeToFile = true;
    bool writeToMemory = true;
    bool bindToCore = true;
    bool append = false;
    // The command line after the program name, word for word: it names every option, also
    // those that the fields above do not show.
    std::vector<std::string> arguments;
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

}  // namespace tarvix
