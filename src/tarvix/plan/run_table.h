// The program's runs, one row each, in the order in which every thread count runs them: the
// generator class behind each, its label, its output file and when it takes place. Every other
// part of the program learns which runs exist from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generators/hardware_rng_support.h"
#include "platform/output_file.h"
#include "tarvix/bench/run_observer.h"
#include "tarvix/bench/run_result.h"
#include "tarvix/bench/run_settings.h"

namespace tarvix {

// The runs of every call, and those that --more-generators adds after them.
enum class RunGroup { standard, added };

// The instruction beyond the baseline that a run's generator executes: the run takes place only
// on a processor where the program may use it.
enum class Instruction { none, hardwareRandom, hardwareSeed };

struct RunRow {
    // What --generators calls the run: its file's name without ".dat", "dummy" for the run
    // without a file.
    std::string_view name;
    std::string_view label;
    // Empty: the run writes no file, whatever the settings say.
    std::string_view fileName;
    RunGroup group;
    Instruction instruction;
    // The words of the state that the generator records before a worker's first pass
    // (generators/recorded_state.h); 0 for a generator whose state stays unrecorded.
    std::size_t recordedStateWords;
    // The benchmark run over the row's generator class, writing the open file that the caller
    // holds for it (none when null).
    RunResult (*measure)(std::string_view label, std::string_view fileName,
                         platform::OutputFile* file, std::int32_t threadCount,
                         const RunSettings& run, RunObserver* observer);

    RunResult run(std::int32_t threadCount, const RunSettings& settings, platform::OutputFile* file,
                  RunObserver* observer = nullptr) const {
        return measure(label, fileName, file, threadCount, settings, observer);
    }

    // The run on its own, opening and closing its file itself.
    RunResult run(std::int32_t threadCount, const RunSettings& settings) const;
};

// Every run the program knows, in run order.
std::span<const RunRow> runTable();

// What decides which runs take place.
struct RunConditions {
    bool hardwareRandomUsable = false;
    bool hardwareSeedUsable = false;
    bool moreGenerators = false;
    // The runs that --generators names, of either group; none: the groups decide.
    std::optional<std::vector<const RunRow*>> selection;
};

// The row that --generators calls `name`, in any case; null when no row has that name.
const RunRow* rowNamed(std::string_view name);

// Every row's name in table order, separated by ", ": what --generators accepts.
std::string runNames();

// This processor's answers under the vendor rule `check`: the random-number instruction as the
// support test asks for it, the seed instruction under the same vendor rule.
RunConditions conditionsOnThisProcessor(generators::VendorCheck check, bool moreGenerators);

// Whether CPUID reports `instruction`, whatever the vendor; true for none.
bool instructionReported(Instruction instruction);

// The rows that take place under `conditions`, in table order.
std::vector<const RunRow*> runsTakingPlace(const RunConditions& conditions);

// The selected rows that do not take place under `conditions` because this processor may not run
// their instruction, in table order; none without a selection.
std::vector<const RunRow*> selectedRunsLeftOut(const RunConditions& conditions);

}  // namespace tarvix
