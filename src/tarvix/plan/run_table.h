// The program's runs, one row each, in the order in which every thread count runs them: the
// catalogue of generators (generators/catalogue.h), each entry with how its run is measured.
// Every other part of the program learns which runs exist from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generators/catalogue_entry.h"
#include "generators/hardware_rng_support.h"
#include "platform/output_file.h"
#include "platform/windows_names.h"
#include "tarvix/bench/run_observer.h"
#include "tarvix/bench/run_result.h"
#include "tarvix/bench/run_settings.h"

namespace tarvix {

using generators::Instruction;
using generators::RunGroup;

struct RunRow : generators::CatalogueEntry {
    using Measure = RunResult (*)(const generators::CatalogueEntry& generator,
                                  platform::OutputFile* file, std::int32_t threadCount,
                                  const RunSettings& run, RunObserver* observer,
                                  const RunFinished& finished);
    // The benchmark run over the entry's generator class, writing the open file that the caller
    // holds for it (none when null) and telling `finished` its figures before an interruption
    // can come between its file and them; null for a generator that the build does not hold,
    // whose run never takes place.
    Measure measure = nullptr;
    // One worker's pass over a small buffer, before the call's runs: the seconds per byte, none
    // when the generator's source could not deliver; null where `measure` is.
    using Sample = std::optional<double> (*)(const generators::CatalogueEntry& generator,
                                             const RunSettings& run);
    Sample sample = nullptr;
    // The routine that each of the run's workers runs (bench/generator_thread.h), over a record
    // of the entry's value type; null where measure is. The program's own machine code of the
    // worker, for benchmarks that time it.
    platform::LPTHREAD_START_ROUTINE worker = nullptr;

    RunResult run(std::int32_t threadCount, const RunSettings& settings, platform::OutputFile* file,
                  RunObserver* observer = nullptr, const RunFinished& finished = {}) const {
        return measure(*this, file, threadCount, settings, observer, finished);
    }

    std::optional<double> sampledSecondsPerByte(const RunSettings& settings) const {
        return sample(*this, settings);
    }
};

// Every run the program knows, in run order.
std::span<const RunRow> runTable();

// The run of the generator of `library`, measured as the table's runs are, with values of the
// library's width; the row refers to the library's entry, which must outlive it.
RunRow libraryRow(const generators::GeneratorLibrary& library);

// What decides which runs take place.
struct RunConditions {
    bool hardwareRandomUsable = false;
    bool hardwareSeedUsable = false;
    bool moreGenerators = false;
    // The runs that --generators names, of either group; none: the groups decide.
    std::optional<std::vector<const RunRow*>> selection;
};

// The row that --generators calls `name`, in any case; null when no row has that name. A row
// that the build does not hold has its name too.
const RunRow* rowNamed(std::string_view name);

// Every row's name in table order, separated by ", ": what --generators accepts.
std::string runNames();

// This processor's answers under the vendor rule `check`: the random-number instruction as the
// support test asks for it, the seed instruction under the same vendor rule.
RunConditions conditionsOnThisProcessor(generators::VendorCheck check, bool moreGenerators);

// Whether CPUID reports `instruction`, whatever the vendor; true for none.
bool instructionReported(Instruction instruction);

// A named run that does not take place: the build does not hold its generator, or the processor
// does not report its instruction, or it does and the vendor rule forbids its use.
struct LeftOutRun {
    const RunRow* row = nullptr;
    bool instructionReported = false;
};

// Why `run` does not take place, as the German sentence that follows "findet nicht statt: ";
// `program` is the program that says it ("dieses tarvix ist ohne libsodium gebaut.").
std::string whyLeftOut(const LeftOutRun& run, std::string_view program);

// The rows that take place under `conditions`, in table order: never one that the build does not
// hold.
std::vector<const RunRow*> runsTakingPlace(const RunConditions& conditions);

// The selected rows that do not take place under `conditions`, because the build does not hold
// their generator or this processor may not run their instruction, in table order; none without
// a selection.
std::vector<const RunRow*> selectedRunsLeftOut(const RunConditions& conditions);

}  // namespace tarvix
