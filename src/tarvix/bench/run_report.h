// The pieces of a run that do not depend on the generator: console texts, the result line, the
// rate, and the run's failure paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/windows_names.h"

namespace tarvix {

// The full warm-up of every run of the program.
inline constexpr std::uint64_t fullWarmUpIncrements = 1'700'000'000;

inline constexpr std::string_view warmUpText = "Warm-up ...";
inline constexpr std::string_view generatingText = "Generieren ...";
inline constexpr std::string_view writingText = "Schreiben ...";

// Spins a volatile counter through `increments` increments, each really performed.
void warmUp(std::uint64_t increments);

// "  " + the label left-aligned in 18 columns + " ".
std::string labelField(std::string_view label);

// As many backspaces as `text` has characters, so that the next output overwrites it.
std::string backspacesOver(std::string_view text);

// The rate in MByte/s: iterations x bufferSize in MByte per worker, in single precision, over
// the wall time, times the worker count.
double megabytesPerSecond(std::int32_t iterations, std::int64_t bufferSize, std::int64_t wallMs,
                          std::int32_t threadCount);

// The result line without its line end.
std::string resultLine(std::int64_t averageBestMs, double rate, std::int64_t invalidSum,
                       std::int64_t exceededSum);

// Waits for every thread in `handles`, in batches that the system's wait accepts.
void waitForAllThreads(const HANDLE* handles, std::int32_t count);

// Refuses, before anything is allocated, a run whose buffers would not fit into the machine's
// physical memory: prints the error line and ends the process with exit code 1.
void refuseBuffersBeyondPhysicalMemory(std::int32_t threadCount, std::int64_t bufferSize);

// Each prints one German error line on standard error and ends the process with exit code 1.
[[noreturn]] void failOpening(std::string_view fileName);
[[noreturn]] void failWriting(std::string_view fileName);
[[noreturn]] void failAllocatingRecords(std::int32_t threadCount);
[[noreturn]] void failAllocatingBuffer(std::int32_t threadIndex, std::int64_t bufferSize);
[[noreturn]] void failCreatingThread(std::int32_t threadIndex);

}  // namespace tarvix
