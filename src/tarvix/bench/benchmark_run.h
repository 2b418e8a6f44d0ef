// One measured run of one generator class with N worker threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "generators/optimisation_barrier.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "tarvix/bench/benchmark_runs.h"
#include "tarvix/bench/run_report.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/thread_params.h"
#include "tarvix/driver/settings.h"

namespace tarvix {

// A fill pass: one get per element, first to last.
template <typename G, typename T>
inline void fillPass(G& generator, T* buffer, std::int64_t elementCount) {
    for (std::int64_t i = 0; i < elementCount; ++i) {
        generator.get(buffer[i]);
    }
}

// A draw-only pass: as many values as the buffer would hold, each fully computed and then
// dropped. Without the barrier the compiler would leave out whatever only shapes a discarded value
// (the Mersenne Twister's tempering, the congruential generator's shift).
template <typename G>
inline void drawPass(G& generator, std::int64_t elementCount) {
    for (std::int64_t i = 0; i < elementCount; ++i) {
        generators::keep(generator());
    }
}

// The worker: pins and raises itself, builds its own generator, makes its timed passes and keeps
// the shortest. Touches nothing but its own record, buffer and generator.
template <typename G>
DWORD WINAPI generatorThread(LPVOID parameter) {
    using T = typename G::ValueType;
    auto& params = *static_cast<ThreadParams<T>*>(parameter);

    if (settings.bindToCore) {
        platform::pinCurrentThreadToProcessor(params.threadIndex % params.numCores);
    }
    platform::SetThreadPriority(platform::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);

    G generator;
    const std::int64_t elementCount = params.bufferSize / static_cast<std::int64_t>(sizeof(T));
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t pass = 0; pass < params.iterations; ++pass) {
        std::int64_t passMs = 0;
        {
            Stopwatch stopwatch(passMs);
            if (params.writeToMemory) {
                fillPass(generator, params.buffer, elementCount);
            } else {
                drawPass(generator, elementCount);
            }
        }
        best = std::min(best, passMs);
        params.invalid = generator.invalidCount;
        params.exceeded = generator.exceededCount;
    }
    params.bestMs = best;
    return 0;
}

// The worker of the hardware runs: the same routine, compiled for the hardware random-number
// instruction and with every call inlined into it, so that its passes hold the instruction and
// the retry loop themselves instead of calling get or next once per value. A function that is
// not compiled for the instruction cannot inline one that is, which is why this one routine, and
// no other, carries the target.
template <typename G>
TARVIX_HARDWARE_RANDOM_TARGET __attribute__((flatten)) DWORD WINAPI
hardwareGeneratorThread(LPVOID parameter) {
    return generatorThread<G>(parameter);
}

// The thread routine of a run of G.
template <typename G>
constexpr LPTHREAD_START_ROUTINE workerRoutine() {
    if constexpr (generators::executesHardwareInstruction<G>) {
        return &hardwareGeneratorThread<G>;
    } else {
        return &generatorThread<G>;
    }
}

namespace detail {

// Writes one buffer, in pieces that every system's file layer accepts in one call.
inline void writeBuffer(std::ofstream& file, const void* buffer, std::int64_t bytes) {
    constexpr std::int64_t pieceSize = std::int64_t{1} << 30;
    const auto* data = static_cast<const char*>(buffer);
    for (std::int64_t offset = 0; offset < bytes && file; offset += pieceSize) {
        file.write(data + offset,
                   static_cast<std::streamsize>(std::min(pieceSize, bytes - offset)));
    }
}

}  // namespace detail

// Measures generator class G with `threadCount` workers (at least 1). Returns after every worker
// has ended and everything the run allocated has been released. Ends the process with exit code
// 1 when its file cannot be opened or written, or when its threads or buffers cannot be had.
//
// The product always warms up in full; tests may ask for a shorter warm-up.
template <typename G>
void runBenchmark(std::int32_t threadCount, std::uint64_t warmUpIncrements = fullWarmUpIncrements) {
    using T = typename G::ValueType;
    using Run = BenchmarkRun<G>;
    constexpr std::string_view label = Run::label;
    constexpr std::string_view fileName = Run::fileName;

    if (settings.writeToMemory) {
        refuseBuffersBeyondPhysicalMemory(threadCount, settings.bufferSize);
    }

    std::ofstream file;
    if (!fileName.empty() && settings.writeToFile) {
        const auto mode =
            std::ios::out | std::ios::binary | (settings.append ? std::ios::app : std::ios::trunc);
        file.open(std::string(fileName), mode);
        if (!file.is_open() || file.fail()) {
            failOpening(fileName);
        }
    }

    std::unique_ptr<HANDLE[]> handles(new (std::nothrow) HANDLE[threadCount]);
    std::unique_ptr<ThreadParams<T>[]> params(new (std::nothrow) ThreadParams<T>[threadCount]);
    if (!handles || !params) {
        failAllocatingRecords(threadCount);
    }

    SYSTEM_INFO systemInfo{};
    platform::GetSystemInfo(&systemInfo);

    const std::int64_t elementCount = settings.bufferSize / static_cast<std::int64_t>(sizeof(T));
    for (std::int32_t i = 0; i < threadCount; ++i) {
        ThreadParams<T>& record = params[i];
        record.writeToMemory = settings.writeToMemory;
        record.bufferSize = settings.bufferSize;
        record.iterations = settings.iterations;
        record.numCores = systemInfo.dwNumberOfProcessors;
        record.threadIndex = static_cast<std::uint32_t>(i);
        if (settings.writeToMemory) {
            record.buffer = new (std::nothrow) T[static_cast<std::size_t>(elementCount)];
            if (record.buffer == nullptr) {
                // No worker has been resumed yet, so none can touch a record: ending here is safe.
                failAllocatingBuffer(i, settings.bufferSize);
            }
        }
        record.hThread = platform::CreateThread(nullptr, 0, workerRoutine<G>(), &record,
                                                CREATE_SUSPENDED, nullptr);
        if (record.hThread == nullptr) {
            failCreatingThread(i);
        }
        handles[i] = record.hThread;
    }

    std::cout << labelField(label) << warmUpText << std::flush;
    warmUp(warmUpIncrements);
    std::cout << backspacesOver(warmUpText) << generatingText << std::flush;

    std::int64_t wallMs = 0;
    {
        Stopwatch stopwatch(wallMs);
        for (std::int32_t i = 0; i < threadCount; ++i) {
            platform::ResumeThread(handles[i]);
        }
        waitForAllThreads(handles.get(), threadCount);
    }
    std::cout << backspacesOver(generatingText);

    bool writeFailed = false;
    if (file.is_open()) {
        for (std::int32_t i = 0; i < threadCount; ++i) {
            std::cout << writingText << std::flush;
            if (params[i].buffer != nullptr) {
                detail::writeBuffer(file, params[i].buffer, params[i].bufferSize);
            }
            std::cout << backspacesOver(writingText);
        }
        file.close();
        writeFailed = file.fail();
    }

    std::int64_t bestSum = 0;
    std::int64_t invalidSum = 0;
    std::int64_t exceededSum = 0;
    for (std::int32_t i = 0; i < threadCount; ++i) {
        bestSum += params[i].bestMs;
        invalidSum += params[i].invalid;
        exceededSum += params[i].exceeded;
    }
    const std::int64_t averageBestMs = bestSum / threadCount;
    const double rate =
        megabytesPerSecond(settings.iterations, settings.bufferSize, wallMs, threadCount);
    std::cout << resultLine(averageBestMs, rate, invalidSum, exceededSum) << '\n' << std::flush;

    params.reset();
    handles.reset();
    if (writeFailed) {
        failWriting(fileName);
    }
}

}  // namespace tarvix
