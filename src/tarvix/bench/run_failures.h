// The ways a run ends the program: each prints one German line on standard error and ends the
// process with exit code 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvix {

// Refuses, before anything is allocated, a run whose buffers would not fit into the machine's
// physical memory.
void refuseBuffersBeyondPhysicalMemory(std::int32_t threadCount, std::int64_t bufferSize);

[[noreturn]] void failOpening(std::string_view fileName);
[[noreturn]] void failWriting(std::string_view fileName);
[[noreturn]] void failAllocatingRecords(std::int32_t threadCount);
[[noreturn]] void failAllocatingBuffer(std::int32_t threadIndex, std::int64_t bufferSize);
[[noreturn]] void failCreatingThread(std::int32_t threadIndex);

}  // namespace tarvix
