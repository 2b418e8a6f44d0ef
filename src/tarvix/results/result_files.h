// The result files of a call: one JSON document in Google Benchmark's output format, read by
// its tools (compare.py), and one CSV table for spreadsheets and scripts. Each writer takes the
// record of the call and the plan's ResultFormat, which says what goes into the files.
#pragma once

#include <string>
#include <string_view>

#include "tarvix/plan/call_plan.h"
#include "tarvix/results/measurement_record.h"

namespace tarvix {

// Google Benchmark's context and one "iteration" entry per run, each with tarvix's own figures
// beside the fields its tools read: the run's name, its generator's instruction and its file
// (null for the dummy, which has none), and where the format asks for them the workers' start
// states. Times are in milliseconds: real_time is the wall time per pass and cpu_time the median
// pass of a worker, which runs pinned and undisturbed by the rest of the program;
// bytes_per_second is the printed rate.
std::string jsonDocument(const MeasurementRecord& record, const ResultFormat& format);

inline constexpr std::string_view csvHeader =
    "threads,label,best_ms,wall_ms,rate_mbyte_s,pass_us_min,pass_us_median,pass_us_max,invalid,"
    "exceeded,num_cpus_allowed,pinned_cpus";

// Comment lines ("# ...") about the call and its warnings, the header, then one row per run. Its
// columns are fixed: nothing of the format shapes it yet.
std::string csvDocument(const MeasurementRecord& record, const ResultFormat& format);

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line end.
std::string csvField(std::string_view text);

}  // namespace tarvix
