#include "tarvix/command_line/call_planning.h"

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
    plan.run.keepPassTimes = !settings.jsonFile.empty() || !settings.csvFile.empty();
    plan.threadCounts = threadCountsInUse(settings);
    plan.runs =
        runsTakingPlace(conditionsOnThisProcessor(settings.vendorCheck, settings.moreGenerators));
    plan.verbosity = settings.verbosity;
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
