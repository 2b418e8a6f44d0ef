/*
 * Judges a measurement record and words in English each reason to distrust its figures.
 * weakFigureWarnings hands one list to the helpers, which append to it: the machine's facts first,
 * then for each run the sharing of processors before the pass times. The texts take their
 * thresholds from the constants that the tests compare with, so wording and test change together.
 */
#include "tarvix/results/weak_figures.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace tarvix {
namespace {
// Fixed notation with three decimals keeps the single microseconds: 1000 becomes "1.000 ms".
std::string milliseconds(double microseconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << microseconds / 1000 << " ms";
    return text.str();
}

std::string wholeMilliseconds(double microseconds) {
    return std::to_string(std::lround(microseconds / 1000)) + " ms";
}

// Rounds because 1.2 - 1 falls just short of 0.2 in binary: cutting off would give "19%" instead
// of "20%". A factor of 3 gives "200%".
std::string percentBeyondOne(double factor) {
    return std::to_string(std::lround((factor - 1) * 100)) + "%";
}

void addMachineWarnings(const platform::MachineFacts& machine,
                        std::vector<WeakFigureWarning>& warnings) {
    // An unknown governor is no warning: nothing says that the clock changes.
    if (machine.frequencyGovernor != platform::unknownFact &&
        machine.frequencyGovernor != "performance") {
        const std::string governor = "\"" + machine.frequencyGovernor + "\"";
        warnings.push_back({"frequency_governor", "",
                            "the frequency governor is " + governor +
                                ", not \"performance\": the clock may change during the runs",
                            governor});
    }
    if (machine.processor.hypervisorPresent) {
        warnings.push_back({"hypervisor", "",
                            "a hypervisor is present: other guests may take processor time "
                            "from the runs",
                            ""});
    }
}

// The two tests are independent, so one run can earn both warnings: passes of 1000 to 3000 µs are
// short and also spread by "+200%".
void addRunWarnings(const RunResult& run, std::vector<WeakFigureWarning>& warnings) {
    const std::string name = benchmarkName(run);
    const PassSpread& passes = run.passMicroseconds;
    if (passes.maxUs <= 0) {
        return;  // no pass times: nothing to judge
    }
    // A pass of exactly the threshold earns no warning.
    if (passes.minUs < shortestTrustedPassUs) {
        const std::string shortest = milliseconds(passes.minUs);
        warnings.push_back({"short_pass", name,
                            name + ": the shortest pass took " + shortest + ", less than " +
                                shortestTrustedPassText() + ": whole milliseconds are coarse steps",
                            shortest});
    }
    // Multiplying instead of dividing lets a shortest pass of zero through without a special case:
    // any positive longest pass then exceeds it. With 30 and 40 ms the bound is 36 ms, and the
    // warning says "+33%".
    if (passes.maxUs > tolerablePassSpread * passes.minUs) {
        const std::string longest = milliseconds(passes.maxUs);
        const std::string shortest = milliseconds(passes.minUs);
        // Zero has no ratio to report, so the text says "far" and the figure shows both times, as
        // in "5.000 ms / 0.000 ms".
        const bool measurable = passes.minUs > 0;
        const std::string beyond = measurable ? percentBeyondOne(passes.maxUs / passes.minUs) : "";
        warnings.push_back({"pass_spread", name,
                            name + ": the longest pass took " + longest + ", " +
                                (measurable ? beyond : "far") + " more than the shortest (" +
                                shortest + "), beyond " + tolerablePassSpreadText() +
                                ": the run was disturbed",
                            measurable ? "+" + beyond : longest + " / " + shortest});
    }
}

// Workers beyond the processors they may use take turns on them: their passes then measure
// the sharing as much as the generator.
void addSharingWarning(const RunResult& run, std::vector<WeakFigureWarning>& warnings) {
    // A count of zero gives nothing to compare with and ends the judgement. As many threads as
    // processors is no sharing: 8 on 8 passes, 8 on 2 is warned about.
    if (run.allowedProcessors == 0 ||
        static_cast<std::uint32_t>(run.threadCount) <= run.allowedProcessors) {
        return;
    }
    const std::string name = benchmarkName(run);
    const std::string threads = std::to_string(run.threadCount);
    const std::string processors = std::to_string(run.allowedProcessors);
    warnings.push_back({"threads_beyond_cpus", name,
                        name + ": " + threads + " threads on " + processors +
                            " allowed processors: the threads share processors and take turns",
                        threads + " auf " + processors});
}
}  // namespace

std::string shortestTrustedPassText() {
    return wholeMilliseconds(shortestTrustedPassUs);
}

std::string tolerablePassSpreadText() {
    return percentBeyondOne(tolerablePassSpread);
}

std::vector<WeakFigureWarning> weakFigureWarnings(const MeasurementRecord& record) {
    std::vector<WeakFigureWarning> warnings;
    addMachineWarnings(record.machine, warnings);
    for (const RunResult& run : record.runs) {
        // This order also decides the console's, where kinds are listed as they first appear.
        addSharingWarning(run, warnings);
        addRunWarnings(run, warnings);
    }
    return warnings;
}

}  // namespace tarvix
