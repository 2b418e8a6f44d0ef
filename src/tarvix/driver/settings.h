#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "generators/hardware_rng_support.h"

namespace tarvix {

// The process-wide settings. Written on the main thread while the command line is read and
// prepared; read-only once the first run has begun, when the worker threads read them too.
struct Settings {
    static constexpr int maxThreadCounts = 256;
    static constexpr std::int64_t defaultBufferSize = 256;
    static constexpr std::int32_t defaultIterations = 12;

    // MByte while the command line is read; bytes from the driver's conversion on. 64 bits wide,
    // so that buffers of 2048 MByte and more keep their true byte count.
    std::int64_t bufferSize = defaultBufferSize;
    bool writeToFile = true;
    bool bindToCore = true;
    bool writeToMemory = true;
    std::array<std::int32_t, maxThreadCounts> threadCounts{1};
    std::int32_t iterations = defaultIterations;
    bool append = false;
    std::int32_t numThreadCounts = 0;
    std::int32_t verbosity = 0;
    // Whether the hardware runs also take place on processors of other vendors than Intel.
    generators::VendorCheck vendorCheck = generators::VendorCheck::required;
    // Whether the runs of --more-generators follow the others of every thread count.
    bool moreGenerators = false;
    // The result files that --json and --csv name; empty when not asked for.
    std::string jsonFile;
    std::string csvFile;
};

extern Settings settings;

}  // namespace tarvix
