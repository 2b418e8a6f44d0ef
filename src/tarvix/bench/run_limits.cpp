#include "tarvix/bench/run_limits.h"

#include <algorithm>
#include <limits>
#include <string>

#include "generators/mersenne_twister.h"
#include "platform/system_limits.h"
#include "platform/threads.h"
#include "tarvix/bench/thread_params.h"
#include "tarvix/common/byte_counts.h"
#include "tarvix/common/program_failures.h"

namespace tarvix {
namespace {
// A small amount shows as at least 1 MByte rather than as 0.
std::string megabytesRoundedUp(std::uint64_t bytes) {
    constexpr auto perMByte = static_cast<std::uint64_t>(bytesPerMByte);
    return std::to_string((bytes + perMByte - 1) / perMByte);
}

const char* threadLimitName(platform::ThreadLimitSource source) {
    switch (source) {
        case platform::ThreadLimitSource::threadsMax:
            return "kernel.threads-max";
        case platform::ThreadLimitSource::pidMax:
            return "kernel.pid_max";
        case platform::ThreadLimitSource::processLimit:
            break;
    }
    return "RLIMIT_NPROC";
}

const char* memoryLimitName(platform::MemoryLimitSource source) {
    switch (source) {
        case platform::MemoryLimitSource::physicalMemory:
            return "den Arbeitsspeicher";
        case platform::MemoryLimitSource::availableMemory:
            return "den verfügbaren Arbeitsspeicher";
        case platform::MemoryLimitSource::memoryCgroup:
            break;
    }
    return "den freien Speicher der cgroup";
}

// RLIMIT_NPROC counts the user's tasks: the line names the limit and what is taken of it.
std::string threadLimitText(const platform::ThreadLimit& limit) {
    std::string text = threadLimitName(limit.source);
    if (const auto& use = limit.processLimitUse) {
        text += ": " + std::to_string(use->limit) +
                " je Benutzer, davon belegt: " + std::to_string(use->userTasks);
    }
    return text;
}

[[noreturn]] void failThreadsBeyondLimit(std::int32_t threadCount,
                                         const platform::ThreadLimit& limit) {
    failWith("FEHLER: " + std::to_string(threadCount) + " Threads übersteigen die Höchstzahl von " +
             std::to_string(limit.threads) + " Threads (" + threadLimitText(limit) + ").");
}

// `requiredBytes` is everything the runs allocate (runMemoryBytes); `resultBytes` what the
// record of the runs takes beside them, named only when the runs alone would fit.
[[noreturn]] void failMemoryBeyondLimit(std::int32_t threadCount, const RunSettings& run,
                                        std::uint64_t requiredBytes, std::uint64_t resultBytes,
                                        const platform::MemoryLimit& limit) {
    const std::string threads = std::to_string(threadCount);
    std::string request;
    if (run.writeToMemory) {
        request = threads + " x " + megabytes(run.bufferSize) + " MByte";
        const auto workers = static_cast<std::uint64_t>(threadCount);
        const auto perBuffer = static_cast<std::uint64_t>(run.bufferSize);
        // Divided rather than multiplied: workers x bytes may exceed 64 bits.
        if (workers > 0 && perBuffer <= limit.bytes / workers) {
            // The buffers alone would fit; the workers' records tip the balance.
            request += " samt Verwaltungsdaten (" +
                       megabytesRoundedUp(requiredBytes - workers * perBuffer) + " MByte)";
        }
    } else {
        request = "Verwaltungsdaten von " + threads + " Threads (" +
                  megabytesRoundedUp(requiredBytes) + " MByte)";
    }
    if (requiredBytes <= limit.bytes) {
        request += " und die Ergebnisse der Läufe (" + megabytesRoundedUp(resultBytes) + " MByte)";
    }
    failWith("FEHLER: " + request + " übersteigen " + memoryLimitName(limit.source) + " von " +
             megabytes(static_cast<std::int64_t>(limit.bytes)) + " MByte.");
}
}  // namespace

std::uint64_t runMemoryBytes(std::int32_t threadCount, const RunSettings& run) {
    // Every worker's record is of one size, whatever its value type: the buffer is a pointer.
    static_assert(sizeof(ThreadParams<std::uint8_t>) == sizeof(ThreadParams<std::uint64_t>));
    constexpr std::uint64_t bookkeeping = sizeof(ThreadParams<std::uint64_t>) +
                                          sizeof(platform::HANDLE) + platform::threadMemoryBytes;
    // Each kept pass time is held twice at the end of a run: in the worker's record and among
    // the microseconds of the run's spread.
    constexpr std::uint64_t perKeptPassTime = sizeof(Interval) + sizeof(double);
    // A recorded start state is held twice as well, in the record and in the run's result; the
    // Mersenne Twister's is the largest.
    constexpr std::uint64_t perStartState =
        2 * generators::MersenneTwister::stateWordCount * sizeof(std::uint64_t);
    const std::uint64_t perWorker =
        bookkeeping + static_cast<std::uint64_t>(keptPassTimes(run)) * perKeptPassTime +
        (run.recordStartStates ? perStartState : 0) +
        (run.writeToMemory ? static_cast<std::uint64_t>(run.bufferSize) : 0);
    const auto workers = static_cast<std::uint64_t>(std::max<std::int32_t>(threadCount, 0));
    if (workers != 0 && perWorker > std::numeric_limits<std::uint64_t>::max() / workers) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return workers * perWorker;
}

void refuseRunsBeyondLimits(std::int32_t threadCount, const RunSettings& run,
                            const platform::SystemLimits& limits, std::uint64_t resultBytes) {
    if (const auto& threads = limits.threads;
        threads && static_cast<std::uint64_t>(threadCount) > threads->threads) {
        failThreadsBeyondLimit(threadCount, *threads);
    }
    const std::uint64_t required = runMemoryBytes(threadCount, run);
    if (const auto& memory = limits.memory;
        memory && saturatingSum(required, resultBytes) > memory->bytes) {
        failMemoryBeyondLimit(threadCount, run, required, resultBytes, *memory);
    }
}

}  // namespace tarvix
