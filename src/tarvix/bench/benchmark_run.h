// One measured run of one generator class with N worker threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generators/catalogue_entry.h"
#include "platform/interruptions.h"
#include "platform/output_file.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "tarvix/bench/generator_thread.h"
#include "tarvix/bench/memory_reserve.h"
#include "tarvix/bench/run_observer.h"
#include "tarvix/bench/run_result.h"
#include "tarvix/bench/run_settings.h"
#include "tarvix/bench/run_texts.h"
#include "tarvix/bench/thread_params.h"
#include "tarvix/common/byte_counts.h"
#include "tarvix/common/program_failures.h"

namespace tarvix {

// A run's workers: their records, which own the buffers and thread handles, and the same handles
// in worker order for resuming and waiting. Releasing it closes the handles and frees the buffers.
template <typename T>
struct Workers {
    std::int32_t count = 0;
    std::unique_ptr<platform::HANDLE[]> handles;
    std::unique_ptr<ThreadParams<T>[]> params;
};

// Empties `file` (or, appending, keeps it for writes at its end) before the run writes it; ends
// the line that the label began and the program when the system refuses. Nothing to do without
// a file.
void startWritingOrFail(platform::OutputFile* file, std::string_view fileName);

// Prints the label and "Warm-up ...", spins through the warm-up, and shows "Generieren ..." in its
// place.
void warmUpBehindLabel(std::string_view label);

// The passes that every worker of a run has finished so far.
using SlowestPass = std::function<std::int32_t()>;

// Resumes every worker, worker 0 first, waits until all have ended, and returns the wall time of
// that; then clears "Generieren ...". With an observer the wait wakes periodically to tell it the
// slowest worker's pass.
Interval timeWorkers(const platform::HANDLE* handles, std::int32_t count,
                     RunObserver* observer = nullptr, const SlowestPass& slowestPass = {});

// "Schreiben ..." while one buffer is written, and the backspaces that clear it afterwards.
void showWriting();
void clearWriting();

// The bytes of one write to a run's file at the most, so that an observer hears of the writing
// while a large buffer goes out.
inline constexpr std::int64_t writePieceBytes = 64 * bytesPerMByte;

// Prints the result line, ending the line that the label began.
void printResult(const RunResult& result);

// Ends the line that the label began without a result, for a run that has none.
void endLineWithoutResult();

// Creates the records, buffers and suspended threads of `count` workers of generator class G,
// whose generators `library` makes where G is a generator of the user's own. Ends the program
// when a record, buffer or thread cannot be had; no worker has been resumed then, so none can
// touch a record.
template <typename G>
Workers<typename G::ValueType> prepareWorkers(std::int32_t count, const RunSettings& run,
                                              const generators::GeneratorLibrary* library) {
    using T = typename G::ValueType;
    Workers<T> workers;
    workers.count = count;
    workers.handles.reset(new (std::nothrow) platform::HANDLE[count]);
    workers.params.reset(new (std::nothrow) ThreadParams<T>[count]);
    if (!workers.handles || !workers.params) {
        failAllocatingRecords(count);
    }

    platform::SYSTEM_INFO systemInfo{};
    platform::GetSystemInfo(&systemInfo);

    for (std::int32_t i = 0; i < count; ++i) {
        ThreadParams<T>& record = workers.params[i];
        record.writeToMemory = run.writeToMemory;
        record.bufferSize = run.bufferSize;
        record.iterations = run.iterations;
        record.numCores = systemInfo.dwNumberOfProcessors;
        record.threadIndex = static_cast<std::uint32_t>(i);
        record.bindToCore = run.bindToCore;
        record.recordStartState = run.recordStartStates;
        record.library = library;
        if (run.keepPassTimes) {
            record.passTimesKept = keptPassTimes(run);
            record.passTimes.reset(new (std::nothrow) Interval[record.passTimesKept]);
            if (!record.passTimes) {
                failAllocatingRecords(count);
            }
        }
        if (run.writeToMemory) {
            // Untouched until the first pass writes it, in huge pages where the system has them.
            record.buffer = static_cast<T*>(allocateWorkerBuffer(run.bufferSize));
            if (record.buffer == nullptr) {
                failAllocatingBuffer(i, run.bufferSize);
            }
        }
        using namespace platform::windows_names;  // CREATE_SUSPENDED, a macro on Windows
        record.hThread = platform::CreateThread(nullptr, 0, workerRoutine<G>(), &record,
                                                CREATE_SUSPENDED, nullptr);
        if (record.hThread == nullptr) {
            failCreatingThread(i);
        }
        workers.handles[i] = record.hThread;
    }
    return workers;
}

// Writes every worker's buffer to the file, worker 0 first, with "Schreiben ..." shown while each
// is written. Returns false when a write failed; true without a file.
template <typename T>
bool writeBuffers(platform::OutputFile* file, const Workers<T>& workers,
                  RunObserver* observer = nullptr) {
    if (file == nullptr) {
        return true;
    }
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        total += workers.params[i].buffer != nullptr ? workers.params[i].bufferSize : 0;
    }
    bool allWritten = true;
    std::int64_t written = 0;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        const ThreadParams<T>& record = workers.params[i];
        showWriting();
        const auto* bytes = reinterpret_cast<const char*>(record.buffer);
        for (std::int64_t offset = 0; bytes != nullptr && offset < record.bufferSize;) {
            const std::int64_t piece = std::min(writePieceBytes, record.bufferSize - offset);
            allWritten = file->write(bytes + offset, piece) && allWritten;
            offset += piece;
            written += piece;
            if (observer != nullptr) {
                observer->bytesWritten(written, total);
            }
        }
        if (observer != nullptr) {
            observer->writingPaused();
        }
        clearWriting();
    }
    return allWritten;
}

// Ends the program when a worker's generator could not deliver: the run's values and figures
// would be worthless. Every worker has ended by then; the run releases them, ends the label's line
// and prints each different line of the workers that failed once, in worker order, so that
// workers failing for one reason say it once and none of the reasons is lost.
template <typename T>
void failIfAWorkerFailed(Workers<T>& workers) {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        std::string& failure = workers.params[i].failure;
        if (!failure.empty() && std::find(lines.begin(), lines.end(), failure) == lines.end()) {
            lines.push_back(std::move(failure));
        }
    }
    if (lines.empty()) {
        return;
    }
    workers = {};
    endLineWithoutResult();
    failWith(lines);
}

// The spread of the kept pass times of all workers, in microseconds.
template <typename T>
PassSpread passSpreadOf(const Workers<T>& workers) {
    std::size_t kept = 0;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        kept += static_cast<std::size_t>(workers.params[i].passTimesKept);
    }
    // Exactly as many as there are, as the run limits count them.
    std::vector<double> microseconds;
    microseconds.reserve(kept);
    for (std::int32_t i = 0; i < workers.count; ++i) {
        const ThreadParams<T>& record = workers.params[i];
        for (std::int32_t pass = 0; pass < record.passTimesKept; ++pass) {
            microseconds.push_back(record.passTimes[pass].seconds() * 1e6);
        }
    }
    return spreadOf(std::move(microseconds));
}

// The run's figures from its finished workers and its wall time.
template <typename T>
RunResult summarize(const generators::CatalogueEntry& generator, const Workers<T>& workers,
                    const RunSettings& run, const Interval& wall) {
    RunResult result;
    result.generator = generator;
    result.threadCount = workers.count;
    result.wall = wall;
    result.wallMs = wall.wholeMilliseconds();
    std::int64_t bestSum = 0;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        bestSum += workers.params[i].bestMs;
        result.invalid += workers.params[i].invalid;
        result.exceeded += workers.params[i].exceeded;
    }
    result.averageBestMs = bestSum / workers.count;
    result.rate = megabytesPerSecond(run.iterations, run.bufferSize, wall, workers.count);
    result.passMicroseconds = passSpreadOf(workers);
    result.allowedProcessors = workers.params[0].numCores;
    if (run.bindToCore) {
        for (std::int32_t i = 0; i < workers.count; ++i) {
            result.pinnedProcessors.push_back(workers.params[i].pinnedProcessor);
        }
    }
    return result;
}

// Where each worker's stream began, when its generator noted its start state: the state, and the
// offset of its buffer in the run's file, which the run began to write at `fileStart` (none when
// the run writes no file, or into a device or a pipe). Nothing for generators without one.
template <typename T>
std::vector<WorkerStart> workerStartsOf(const Workers<T>& workers,
                                        std::optional<std::int64_t> fileStart) {
    std::vector<WorkerStart> starts;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        const ThreadParams<T>& record = workers.params[i];
        if (record.startState.empty()) {
            return {};
        }
        std::optional<std::int64_t> offset;
        if (fileStart) {
            offset = *fileStart + i * record.bufferSize;
        }
        starts.push_back({record.startState, offset});
    }
    return starts;
}

// The passes that every one of the workers has finished so far.
template <typename T>
std::int32_t slowestWorkersPasses(const Workers<T>& workers) {
    std::int32_t slowest = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t i = 0; i < workers.count; ++i) {
        slowest = std::min(slowest, workers.params[i].passesDone.load(std::memory_order_relaxed));
    }
    return slowest;
}

// Measures generator class G with `threadCount` workers (at least 1) under the label of its
// catalogue entry `generator`, writing its values to `file`, the open file of the entry's name
// that the caller holds (none when null), and returns its figures, after every worker has ended
// and everything the run allocated has been released; tells `observer`, when given, how far it
// has come, and `finished` its figures once its file holds them. The run empties the file, or
// with `run.append` goes behind what it holds, only when it writes it: until then the file holds
// what it held before. From then on until `finished` has taken the figures an interruption
// waits (platform/interruptions.h), so that whatever the caller records of the file's earlier
// runs never meets a file that holds part of this one. Ends the process with exit code 1 when the
// file cannot be emptied or written or has lost its name, when its threads or buffers cannot be
// had, when a worker's generator cannot deliver, or when standard output is lost. The caller has
// made sure beforehand that the run fits the system's limits (run_limits.h).
template <typename G>
RunResult runBenchmark(const generators::CatalogueEntry& generator, platform::OutputFile* file,
                       std::int32_t threadCount, const RunSettings& run,
                       RunObserver* observer = nullptr, const RunFinished& finished = {}) {
    if (observer != nullptr) {
        observer->runStarting(generator.label, threadCount);
    }
    // What the run before handed over, its own buffers now gone.
    callMemoryReserve().takeBack();
    auto workers = prepareWorkers<G>(threadCount, run, generator.library);
    warmUpBehindLabel(generator.label);
    callMemoryReserve().handOver(threadCount);
    const Interval wall = timeWorkers(workers.handles.get(), threadCount, observer,
                                      [&workers] { return slowestWorkersPasses(workers); });
    failIfAWorkerFailed(workers);
    // A device or a pipe holds nothing to agree with, and its write may wait for ever.
    std::optional<platform::DeferredInterruptions> untilRecorded;
    if (file != nullptr && file->isRegularFile()) {
        untilRecorded.emplace();
    }
    startWritingOrFail(file, generator.fileName);
    // Emptied, or with append where the run's first buffer goes.
    const std::optional<std::int64_t> fileStart =
        file != nullptr ? file->length() : std::optional<std::int64_t>();
    const bool written = writeBuffers(file, workers, observer);
    RunResult result = summarize(generator, workers, run, wall);
    result.workerStarts = workerStartsOf(workers, fileStart);
    if (observer != nullptr) {
        observer->runEnded();
    }
    printResult(result);
    workers = {};
    if (!written) {
        failWriting(generator.fileName);
    }
    if (file != nullptr && !file->stillNamed()) {
        failNameLost(generator.fileName);
    }
    failIfOutputLost();
    if (finished) {
        finished(result);
    }
    return result;
}

}  // namespace tarvix
