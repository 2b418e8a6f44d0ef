// --details: every run's pass times and rates as a table for the console, then the warnings about
// weak figures, in German like the rest of the console.
#pragma once

#include <string>
#include <vector>

#include "tarvix/results/measurement_record.h"

namespace tarvix {

// The lines of the table and of the warnings, without line ends. Each column is as wide as its
// widest cell or header; the run's label is left-aligned, figures are right-aligned; a line of
// dashes above and below the header. Pass times in microseconds with one decimal; the rates in
// MByte/s with two: the best pass's (MByte per worker and pass over the run's shortest pass,
// times the workers) and the result line's. The best-pass rate of a run with more threads than
// allowed processors is marked with "*", explained in a line below the table. Then, after an
// empty line, the warnings grouped by kind (warning_groups.h).
std::vector<std::string> detailsLines(const MeasurementRecord& record);

// The rate of a run's best pass in MByte/s: `bufferMbyte` per worker over the shortest pass,
// times the workers; 0 when the run has no pass times.
double bestPassMegabytesPerSecond(const RunResult& run, std::int64_t bufferMbyte);

}  // namespace tarvix
