/*
 * Builds the table of runs at compile time from the generator catalogue and decides which of its
 * rows take place under given conditions. A row pairs a catalogue entry with the functions
 * instantiated for its generator class, or with null pointers when the build lacks that class. The
 * selecting functions share one test, takesPlace, so the runs that go ahead and the named ones
 * left out cannot contradict each other. Rows are handed out as pointers into the static table,
 * and a selection is matched by these addresses.
 */
#include "tarvix/plan/run_table.h"

#include <algorithm>

#include "generators/catalogue.h"
#include "generators/hardware_seed_support.h"
#include "generators/loaded_generator.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/bench/pass_sample.h"

namespace tarvix {
namespace {

// The benchmark run over G, its sample and its workers' routine; none for a class that the build
// does not hold, whose code is not there to run.
template <typename G>
constexpr RunRow::Measure measureOf() {
    // The branch not taken is discarded at compile time, so runBenchmark is not instantiated for a
    // class that the build does not hold.
    if constexpr (generators::BuiltIn<G>) {
        return &runBenchmark<G>;
    } else {
        return nullptr;
    }
}

template <typename G>
constexpr RunRow::Sample sampleOf() {
    if constexpr (generators::BuiltIn<G>) {
        return &sampleSecondsPerByte<G>;
    } else {
        return nullptr;
    }
}

template <typename G>
constexpr platform::LPTHREAD_START_ROUTINE workerOf() {
    if constexpr (generators::BuiltIn<G>) {
        return workerRoutine<G>();
    } else {
        return nullptr;
    }
}

template <typename G>
constexpr RunRow rowOf(const generators::CatalogueEntry& entry) {
    return RunRow{entry, measureOf<G>(), sampleOf<G>(), workerOf<G>()};
}

constexpr auto table = generators::describeCatalogue(
    []<typename G>(const generators::Listed<G>& listed) { return rowOf<G>(listed.entry); });

bool instructionUsable(Instruction instruction, const RunConditions& conditions) {
    switch (instruction) {
        case Instruction::hardwareRandom:
            return conditions.hardwareRandomUsable;
        case Instruction::hardwareSeed:
            return conditions.hardwareSeedUsable;
        case Instruction::none:
            break;
    }
    // A run without a special instruction passes under any conditions.
    return true;
}

bool selected(const RunRow& row, const RunConditions& conditions) {
    if (conditions.selection) {
        // Compares addresses, not names: the selection must point into this table, and a copy of a
        // row would not match. A selection that is present but empty selects nothing.
        return std::ranges::find(*conditions.selection, &row) != conditions.selection->end();
    }
    // Reached without a selection; with one, the row's group and moreGenerators have no say.
    return row.group == RunGroup::standard || conditions.moreGenerators;
}

bool takesPlace(const RunRow& row, const RunConditions& conditions) {
    return row.built() && selected(row, conditions) &&
           instructionUsable(row.instruction, conditions);
}

}  // namespace

std::span<const RunRow> runTable() {
    return table;
}

RunRow libraryRow(const generators::GeneratorLibrary& library) {
    // The row is returned by value and does not join the table, so rowNamed and runsTakingPlace do
    // not find it; the caller has to keep it for as long as pointers to it are in use.
    return generators::withLoadedGeneratorOf(
        library, [&]<typename G>() { return rowOf<G>(library.entry()); });
}

RunConditions conditionsOnThisProcessor(generators::VendorCheck check, bool moreGenerators) {
    RunConditions conditions;
    conditions.hardwareRandomUsable = generators::hardwareRngUsable(check);
    // The seed instruction has to pass both tests: the vendor check and the processor's own
    // report.
    conditions.hardwareSeedUsable =
        generators::vendorTrusted(check) && generators::hardwareSeedReported();
    conditions.moreGenerators = moreGenerators;
    return conditions;
}

const RunRow* rowNamed(std::string_view name) {
    // The table is the catalogue's walk: a row stands where its entry does.
    const generators::CatalogueEntry* entry = generators::entryNamed(name);
    // The entry's distance from the start of the catalogue is the row's index: the third entry
    // leads to table[2]. This holds only while the table keeps one row per entry in catalogue
    // order.
    return entry != nullptr ? &table[static_cast<std::size_t>(entry - generators::catalogue.data())]
                            : nullptr;
}

std::string runNames() {
    std::string names;
    for (const RunRow& row : table) {
        names += names.empty() ? "" : ", ";
        names += row.name;
    }
    return names;
}

std::vector<const RunRow*> selectedRunsLeftOut(const RunConditions& conditions) {
    std::vector<const RunRow*> leftOut;
    // Without a selection no run was asked for by name, so the result stays empty even if some
    // rows cannot run.
    if (conditions.selection) {
        for (const RunRow& candidate : table) {
            if (selected(candidate, conditions) && !takesPlace(candidate, conditions)) {
                leftOut.push_back(&candidate);
            }
        }
    }
    return leftOut;
}

bool instructionReported(Instruction instruction) {
    switch (instruction) {
        case Instruction::hardwareRandom:
            // Asks for the processor's report alone, without the vendor check, so that whyLeftOut
            // can tell a missing instruction from one that the vendor check holds back.
            return generators::hardwareRngReported();
        case Instruction::hardwareSeed:
            return generators::hardwareSeedReported();
        case Instruction::none:
            break;
    }
    return true;
}

std::string whyLeftOut(const LeftOutRun& run, std::string_view program) {
    // Tested first, because a row that is not built is left out whatever the processor reports.
    if (!run.row->built()) {
        return "dieses " + std::string(program) + " ist " + std::string(run.row->notBuiltReason) +
               ".";
    }
    // A built row that was selected can only have failed on its instruction, so anything other
    // than the seed instruction is worded as the random number one.
    const std::string instruction = run.row->instruction == Instruction::hardwareSeed
                                        ? "den Seed-Befehl"
                                        : "den Zufallszahlenbefehl";
    // If the processor reports the instruction and the run was still left out, the vendor check is
    // the reason, hence the hint at the option that skips it.
    return run.instructionReported ? instruction + " nutzt " + std::string(program) +
                                         " nur auf Prozessoren von Intel, außer mit "
                                         "--skip-vendor-check."
                                   : "dieser Prozessor meldet " + instruction + " nicht.";
}

std::vector<const RunRow*> runsTakingPlace(const RunConditions& conditions) {
    std::vector<const RunRow*> runs;
    // Walking the table keeps the runs in table order, whatever the order of the names in the
    // selection, and lists a row once even if it was named twice.
    for (const RunRow& candidate : table) {
        if (takesPlace(candidate, conditions)) {
            runs.push_back(&candidate);
        }
    }
    return runs;
}

}  // namespace tarvix
