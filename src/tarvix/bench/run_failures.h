// The ways a run ends the program: each prints one German line on standard error and ends the
// process with exit code 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system_limits.h"
#include "tarvix/bench/run_settings.h"

namespace tarvix {

// Runs of `threadCount` workers that the system's limit on threads or memory refuses;
// `requiredBytes` is everything such a run allocates (run_limits.h).
[[noreturn]] void failThreadsBeyondLimit(std::int32_t threadCount,
                                         const platform::ThreadLimit& limit);
[[noreturn]] void failMemoryBeyondLimit(std::int32_t threadCount, const RunSettings& run,
                                        std::uint64_t requiredBytes,
                                        const platform::MemoryLimit& limit);

[[noreturn]] void failOpening(std::string_view fileName);
// Another program holds the file's lock; nothing of the file has been changed.
[[noreturn]] void failLockedByAnother(std::string_view fileName);
[[noreturn]] void failWriting(std::string_view fileName);
[[noreturn]] void failAllocatingRecords(std::int32_t threadCount);
[[noreturn]] void failAllocatingBuffer(std::int32_t threadIndex, std::int64_t bufferSize);
[[noreturn]] void failCreatingThread(std::int32_t threadIndex);

// Ends the program when anything written to standard output so far has been lost (a full
// disk, a closed stream): the results would be gone without a word.
void failIfOutputLost();

}  // namespace tarvix
