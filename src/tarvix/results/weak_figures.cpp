#include "tarvix/results/weak_figures.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace tarvix {
namespace {
std::string milliseconds(double microseconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << microseconds / 1000 << " ms";
    return text.str();
}

// The thresholds as the warnings name them: "20 ms", "20%".
std::string wholeMilliseconds(double microseconds) {
    return std::to_string(std::lround(microseconds / 1000)) + " ms";
}

std::string percentBeyondOne(double factor) {
    return std::to_string(std::lround((factor - 1) * 100)) + "%";
}
}  // namespace

std::string benchmarkName(const RunResult& run) {
    return std::string(run.label) + "/threads:" + std::to_string(run.threadCount);
}

namespace {
void addMachineWarnings(const platform::MachineFacts& machine,
                        std::vector<WeakFigureWarning>& warnings) {
    // An unknown governor is no warning: nothing says that the clock changes.
    if (machine.frequencyGovernor != platform::unknownFact &&
        machine.frequencyGovernor != "performance") {
        warnings.push_back({"frequency_governor", "",
                            "the frequency governor is \"" + machine.frequencyGovernor +
                                "\", not \"performance\": the clock may change during the runs"});
    }
    if (machine.processor.hypervisorPresent) {
        warnings.push_back({"hypervisor", "",
                            "a hypervisor is present: other guests may take processor time "
                            "from the runs"});
    }
}

void addRunWarnings(const RunResult& run, std::vector<WeakFigureWarning>& warnings) {
    const std::string name = benchmarkName(run);
    const PassSpread& passes = run.passMicroseconds;
    if (passes.maxUs <= 0) {
        return;  // no pass times: nothing to judge
    }
    if (passes.minUs < shortestTrustedPassUs) {
        warnings.push_back({"short_pass", name,
                            name + ": the shortest pass took " + milliseconds(passes.minUs) +
                                ", less than " + wholeMilliseconds(shortestTrustedPassUs) +
                                ": whole milliseconds are coarse steps"});
    }
    if (passes.maxUs > tolerablePassSpread * passes.minUs) {
        const std::string beyondShortest =
            passes.minUs > 0 ? percentBeyondOne(passes.maxUs / passes.minUs) : "far";
        warnings.push_back({"pass_spread", name,
                            name + ": the longest pass took " + milliseconds(passes.maxUs) + ", " +
                                beyondShortest + " more than the shortest (" +
                                milliseconds(passes.minUs) + "), beyond " +
                                percentBeyondOne(tolerablePassSpread) + ": the run was disturbed"});
    }
}
}  // namespace

std::vector<WeakFigureWarning> weakFigureWarnings(const MeasurementRecord& record) {
    std::vector<WeakFigureWarning> warnings;
    addMachineWarnings(record.machine, warnings);
    for (const RunResult& run : record.runs) {
        addRunWarnings(run, warnings);
    }
    return warnings;
}

}  // namespace tarvix
