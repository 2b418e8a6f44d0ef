// The reasons to distrust some figures of a measurement: a clock that may change, a hypervisor
// that may take processor time away, passes too short for whole milliseconds, passes that differ
// too much from each other, and more workers than processors to run them.
#pragma once

#include <string>
#include <vector>

#include "tarvix/results/measurement_record.h"

namespace tarvix {

struct WeakFigureWarning {
    // "frequency_governor", "hypervisor", "short_pass", "pass_spread" or "threads_beyond_cpus"
    std::string kind;
    std::string benchmark;  // the run's benchmark name; empty for warnings about the machine
    // English, for the result files and the tools that read them.
    std::string text;
    // What the console (--details, warning_groups.h) shows of this warning beside its kind: the
    // run's own figure ("1.000 ms", "+200%", "8 auf 2"), the governor's name, or nothing.
    std::string figure;
};

// Passes shorter than this snap to coarse steps in whole milliseconds.
inline constexpr double shortestTrustedPassUs = 20'000;
// Passes whose longest exceeds their shortest by more than this factor were disturbed.
inline constexpr double tolerablePassSpread = 1.2;

// The thresholds as the warnings name them: "20 ms", "20%".
std::string shortestTrustedPassText();
std::string tolerablePassSpreadText();

// The machine's warnings first, then those of each run in run order.
std::vector<WeakFigureWarning> weakFigureWarnings(const MeasurementRecord& record);

}  // namespace tarvix
