// What a run shows on the console: its label, the status texts that overwrite each other in
// place, and the result line with its rate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvix/common/interval.h"

namespace tarvix {

inline constexpr std::string_view warmUpText = "Warm-up ...";
inline constexpr std::string_view generatingText = "Generieren ...";
inline constexpr std::string_view writingText = "Schreiben ...";

// "  " + the label left-aligned in 18 columns + " ".
std::string labelField(std::string_view label);

// As many backspaces as `text` has characters, so that the next output overwrites it.
std::string backspacesOver(std::string_view text);

// The rate in MByte/s: iterations x bufferSize in MByte per worker, in single precision, over
// the wall time, times the worker count.
double megabytesPerSecond(std::int32_t iterations, std::int64_t bufferSize, std::int64_t wallMs,
                          std::int32_t threadCount);

// The run's rate: the same over its whole milliseconds, or, when the run took less than one, over
// its wall time in the counter's own counts, where the milliseconds would give infinity.
double megabytesPerSecond(std::int32_t iterations, std::int64_t bufferSize, const Interval& wall,
                          std::int32_t threadCount);

// The result line without its line end.
std::string resultLine(std::int64_t averageBestMs, double rate, std::int64_t invalidSum,
                       std::int64_t exceededSum);

}  // namespace tarvix
