// The plan of one call of the program: what the command line asked for, in the form that every
// step after the option loop reads. It is made once, before anything is printed or opened, and
// never changes; the rules that turn the user's words into it live in one place (planCall).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generators/generator_library.h"
#include "generators/hardware_rng_support.h"
#include "tarvix/bench/run_settings.h"
#include "tarvix/plan/run_table.h"

namespace tarvix {

// The result files of a call and what goes into them. An option about the result files lands
// here, in planCall, and the recorder hands this to the documents' writers, which read it.
struct ResultFormat {
    // The files that --json and --csv name; empty when not asked for.
    std::string jsonFile;
    std::string csvFile;
    // Whether the JSON tells where each worker's stream began (the runs note the states then).
    bool startStates = false;
};

// A value of -n, -i or -t that the call does not take as written: one below 1 or no number at all,
// in whose place the default stands, or a text of which only the leading number counts ("1.5"
// counts as 1).
struct ReplacedValue {
    std::string option;  // as given: "-n", "--iterations", ...
    std::string text;
    std::int32_t used = 0;
    bool byDefault = false;
};

// Where the call departs from the words as written, by the program's rules, so that --progress
// can say so: the words after the options, which the program does not read, the thread counts
// beyond the room of its table, and the values it replaced.
struct CommandLineDeviations {
    std::vector<std::string> ignoredWords;
    std::int32_t droppedThreadCounts = 0;
    std::vector<ReplacedValue> replacedValues;
};

// A generator of the user's own: the library that --library names, loaded and tried, and its
// run, which refers to the library.
struct LibraryRun {
    std::unique_ptr<const generators::GeneratorLibrary> library;
    RunRow row;
};

struct CallPlan {
    // How every run is made: the buffer size in bytes, the passes, the effective switches.
    RunSettings run;
    // The buffer size as the user gave it, for the verbose header and the result files.
    std::int64_t bufferMbyte = 0;
    // The thread counts in use, in the order given; at least one.
    std::vector<std::int32_t> threadCounts;
    // The runs of every thread count, in run order: the table's, then those of libraryRuns.
    std::vector<const RunRow*> runs;
    // The generators of the libraries that --library names, in the order given, held for the
    // whole call.
    std::vector<std::shared_ptr<const LibraryRun>> libraryRuns;
    // The runs that --generators names but that this build or this processor cannot run, in table
    // order.
    std::vector<LeftOutRun> namedRunsLeftOut;
    std::int32_t verbosity = 0;
    generators::VendorCheck vendorCheck = generators::VendorCheck::required;
    // --progress: each run's progress on standard error.
    bool progress = false;
    // --details: the table of every run's pass times after the last run.
    bool details = false;
    ResultFormat results;
    CommandLineDeviations deviations;
    // The command line as given: the program name, then every word after it.
    std::string executable;
    std::vector<std::string> arguments;

    std::int32_t largestThreadCount() const {
        return *std::max_element(threadCounts.begin(), threadCounts.end());
    }

    bool runsExecute(Instruction instruction) const {
        return std::any_of(runs.begin(), runs.end(),
                           [&](const RunRow* row) { return row->instruction == instruction; });
    }
};

}  // namespace tarvix
