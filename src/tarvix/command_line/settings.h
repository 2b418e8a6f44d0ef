#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generators/hardware_rng_support.h"
#include "tarvix/plan/call_plan.h"

namespace tarvix {

// The settings of the command line, in the units the user gave them. Only the option loop writes
// them; planCall turns them once into the call's plan, which is what every later step reads.
struct Settings {
    static constexpr int maxThreadCounts = 256;
    static constexpr std::int64_t defaultBufferSize = 256;
    static constexpr std::int32_t defaultIterations = 12;

    // MByte per worker. 64 bits wide, so that buffers of 2048 MByte and more keep their true byte
    // count once the plan converts it.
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
    // The run names of every --generators option, in the order given, blanks and empty items
    // dropped; generatorsGiven tells an empty list from no option.
    std::vector<std::string> generatorNames;
    bool generatorsGiven = false;
    bool progress = false;
    bool details = false;
    // The result files that --json and --csv name; empty when not asked for.
    std::string jsonFile;
    std::string csvFile;
    // The library files of every --library, in the order given.
    std::vector<std::string> libraryFiles;
    CommandLineDeviations deviations;
};

}  // namespace tarvix
