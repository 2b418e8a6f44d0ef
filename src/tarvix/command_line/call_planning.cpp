#include "tarvix/command_line/call_planning.h"

#include <algorithm>
#include <memory>
#include <string>

#include "tarvix/common/byte_counts.h"
#include "tarvix/common/program_failures.h"

namespace tarvix {
namespace {
std::vector<std::int32_t> threadCountsInUse(const Settings& settings) {
    if (settings.numThreadCounts == 0) {
        return {1};
    }
    return {settings.threadCounts.begin(),
            settings.threadCounts.begin() + settings.numThreadCounts};
}
// The rows that --generators names, each once; ends the program before anything is printed or
// touched when a name is no run's or the lists name none.
std::vector<const RunRow*> namedRows(const std::vector<std::string>& names) {
    std::vector<const RunRow*> rows;
    for (const std::string& name : names) {
        const RunRow* row = rowNamed(name);
        if (row == nullptr) {
            failUnknownRunName(name, runNames());
        }
        if (std::ranges::find(rows, row) == rows.end()) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        failNoRunNamed(runNames());
    }
    return rows;
}

// The generators of the libraries that --library names, in the order given, each loaded,
// checked and tried; ends the program before anything is printed or touched when a file holds
// no generator for tarvix, or when two generators have one name, whose files would be one.
std::vector<std::shared_ptr<const LibraryRun>> libraryRunsOf(
    const std::vector<std::string>& files) {
    std::vector<std::shared_ptr<const LibraryRun>> runs;
    for (const std::string& file : files) {
        auto run = std::make_shared<LibraryRun>();
        try {
            run->library = generators::GeneratorLibrary::load(file);
        } catch (const generators::LibraryRefused& refused) {
            failWith(refused.what());
        }
        const std::string_view name = run->library->entry().name;
        for (const auto& earlier : runs) {
            if (generators::sameNameInAnyCase(earlier->row.name, name)) {
                failWith("FEHLER: Die Bibliotheken " + earlier->library->path() + " und " + file +
                         " geben beide einen Generator " + std::string(name) + ".");
            }
        }
        run->row = libraryRow(*run->library);
        runs.push_back(std::move(run));
    }
    return runs;
}
}  // namespace

CallPlan planCall(const Settings& settings, const std::vector<std::string>& commandLine) {
    CallPlan plan;
    plan.bufferMbyte = settings.bufferSize;
    plan.run.bufferSize = settings.bufferSize * bytesPerMByte;
    plan.run.iterations = settings.iterations;
    plan.run.writeToMemory = settings.writeToMemory;
    // Without buffers there is nothing to write, whatever the command line said.
    plan.run.writeToFile = settings.writeToFile && settings.writeToMemory;
    plan.run.append = settings.append;
    plan.run.bindToCore = settings.bindToCore;
    plan.results.jsonFile = settings.jsonFile;
    plan.results.csvFile = settings.csvFile;
    // Only the JSON has room for where the streams began.
    plan.results.startStates = !settings.jsonFile.empty();
    plan.run.keepPassTimes =
        !settings.jsonFile.empty() || !settings.csvFile.empty() || settings.details;
    plan.run.recordStartStates = plan.results.startStates;
    plan.threadCounts = threadCountsInUse(settings);
    RunConditions conditions =
        conditionsOnThisProcessor(settings.vendorCheck, settings.moreGenerators);
    if (settings.generatorsGiven) {
        conditions.selection = namedRows(settings.generatorNames);
    }
    plan.runs = runsTakingPlace(conditions);
    plan.libraryRuns = libraryRunsOf(settings.libraryFiles);
    for (const auto& run : plan.libraryRuns) {
        plan.runs.push_back(&run->row);
    }
    for (const RunRow* row : selectedRunsLeftOut(conditions)) {
        plan.namedRunsLeftOut.push_back({row, instructionReported(row->instruction)});
    }
    plan.verbosity = settings.verbosity;
    plan.progress = settings.progress;
    plan.details = settings.details;
    plan.vendorCheck = settings.vendorCheck;
    plan.deviations = settings.deviations;
    if (!commandLine.empty()) {
        plan.executable = commandLine.front();
        plan.arguments.assign(commandLine.begin() + 1, commandLine.end());
    }
    return plan;
}

}  // namespace tarvix
