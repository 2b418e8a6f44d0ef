#include "tarvix/command_line/call_planning.h"

#include <algorithm>

#include "tarvix/common/program_failures.h"

namespace tarvix {
namespace {
constexpr int megabyteShift = 20;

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
}  // namespace

CallPlan planCall(const Settings& settings, const std::vector<std::string>& commandLine) {
    CallPlan plan;
    plan.bufferMbyte = settings.bufferSize;
    plan.run.bufferSize = settings.bufferSize << megabyteShift;
    plan.run.iterations = settings.iterations;
    plan.run.writeToMemory = settings.writeToMemory;
    // Without buffers there is nothing to write, whatever the command line said.
    plan.run.writeToFile = settings.writeToFile && settings.writeToMemory;
    plan.run.append = settings.append;
    plan.run.bindToCore = settings.bindToCore;
    plan.run.keepPassTimes =
        !settings.jsonFile.empty() || !settings.csvFile.empty() || settings.details;
    // Only the JSON file tells where the streams began.
    plan.run.recordStartStates = !settings.jsonFile.empty();
    plan.threadCounts = threadCountsInUse(settings);
    RunConditions conditions =
        conditionsOnThisProcessor(settings.vendorCheck, settings.moreGenerators);
    if (settings.generatorsGiven) {
        conditions.selection = namedRows(settings.generatorNames);
    }
    plan.runs = runsTakingPlace(conditions);
    for (const RunRow* row : selectedRunsLeftOut(conditions)) {
        plan.namedRunsLeftOut.push_back({row, instructionReported(row->instruction)});
    }
    plan.verbosity = settings.verbosity;
    plan.progress = settings.progress;
    plan.details = settings.details;
    plan.vendorCheck = settings.vendorCheck;
    plan.jsonFile = settings.jsonFile;
    plan.csvFile = settings.csvFile;
    if (!commandLine.empty()) {
        plan.executable = commandLine.front();
        plan.arguments.assign(commandLine.begin() + 1, commandLine.end());
    }
    return plan;
}

}  // namespace tarvix
