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
}  // namespace

std::string benchmarkName(const RunResult& run) {
    return std::string(run.label) + "/threads:" + std::to_string(run.threadCount);
}

std::vector<WeakFigureWarning> weakFigureWarnings(const MeasurementRecord& record) {
    std::vector<WeakFigureWarning> warnings;
    const auto& machine = record.machine;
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
    for (const RunResult& run : record.runs) {
        const std::string name = benchmarkName(run);
        const PassSpread& passes = run.passMicroseconds;
        if (passes.maxUs <= 0) {
            continue;  // no pass times: nothing to judge
        }
        if (passes.minUs < shortestTrustedPassUs) {
            warnings.push_back({"short_pass", name,
                                name + ": the shortest pass took " + milliseconds(passes.minUs) +
                                    ", less than 20 ms: whole milliseconds are coarse steps"});
        }
        if (passes.maxUs > tolerablePassSpread * passes.minUs) {
            const long percent =
                passes.minUs > 0 ? std::lround((passes.maxUs / passes.minUs - 1) * 100) : 0;
            warnings.push_back({"pass_spread", name,
                                name + ": the longest pass took " + milliseconds(passes.maxUs) +
                                    ", " +
                                    (passes.minUs > 0 ? std::to_string(percent) + "%" : "far") +
                                    " more than the shortest (" + milliseconds(passes.minUs) +
                                    "), beyond 20%: the run was disturbed"});
        }
    }
    return warnings;
}

}  // namespace tarvix
