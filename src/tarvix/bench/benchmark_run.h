// One measured run of one generator class with N worker threads.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "platform/output_file.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "tarvix/bench/generator_thread.h"
#include "tarvix/bench/run_result.h"
#include "tarvix/bench/run_settings.h"
#include "tarvix/bench/run_texts.h"
#include "tarvix/bench/thread_params.h"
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

// The run's output file, open when the run has a file and writes to files; not open otherwise.
// It is this program's alone until closed. Ends the program, before changing a byte of the file,
// when it cannot be opened or another program is writing it.
platform::OutputFile openOutputFile(std::string_view fileName, const RunSettings& run);

// Prints the label and "Warm-up ...", spins through the warm-up, and shows "Generieren ..." in its
// place.
void warmUpBehindLabel(std::string_view label);

// Resumes every worker, worker 0 first, waits until all have ended, and returns the wall time of
// that; then clears "Generieren ...".
Interval timeWorkers(const platform::HANDLE* handles, std::int32_t count);

// "Schreiben ..." while one buffer is written, and the backspaces that clear it afterwards.
void showWriting();
void clearWriting();

// Prints the result line, ending the line that the label began.
void printResult(const RunResult& result);

// Ends the line that the label began without a result, for a run that has none.
void endLineWithoutResult();

// Creates the records, buffers and suspended threads of `count` workers of generator class G.
// Ends the program when a record, buffer or thread cannot be had; no worker has been resumed then,
// so none can touch a record.
template <typename G>
Workers<typename G::ValueType> prepareWorkers(std::int32_t count, const RunSettings& run) {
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
        if (run.keepPassTimes) {
            record.passTimesKept = keptPassTimes(run);
            record.passTimes.reset(new (std::nothrow) Interval[record.passTimesKept]);
            if (!record.passTimes) {
                failAllocatingRecords(count);
            }
        }
        if (run.writeToMemory) {
            // Untouched until the first pass writes it, in huge pages where the system has them.
            record.buffer = static_cast<T*>(
                platform::allocateLargeBuffer(static_cast<std::size_t>(run.bufferSize)));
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

// Writes every worker's buffer to the open file, worker 0 first, with "Schreiben ..." shown while
// each is written, then closes the file. Returns false when a write or the close failed.
template <typename T>
bool writeBuffers(platform::OutputFile& file, const Workers<T>& workers) {
    if (!file.isOpen()) {
        return true;
    }
    for (std::int32_t i = 0; i < workers.count; ++i) {
        const ThreadParams<T>& record = workers.params[i];
        showWriting();
        if (record.buffer != nullptr) {
            file.write(record.buffer, record.bufferSize);
        }
        clearWriting();
    }
    return file.close();
}

// Ends the program when a worker's generator could not deliver: the run's values and figures
// would be worthless. Every worker has ended by then; the run releases them, ends the label's line
// and prints the line of the first worker that failed, once, however many did.
template <typename T>
void failIfAWorkerFailed(Workers<T>& workers) {
    for (std::int32_t i = 0; i < workers.count; ++i) {
        if (!workers.params[i].failure.empty()) {
            const std::string line = std::move(workers.params[i].failure);
            workers = {};
            endLineWithoutResult();
            failWith(line);
        }
    }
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
RunResult summarize(std::string_view label, const Workers<T>& workers, const RunSettings& run,
                    const Interval& wall) {
    RunResult result;
    result.label = label;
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
    return result;
}

// Measures generator class G with `threadCount` workers (at least 1) under `label`, writing
// `fileName` (none when empty), and returns its figures, after every worker has ended and
// everything the run allocated has been released. Ends the process with exit code 1 when its file
// cannot be opened or written or another program is writing it, when its threads or buffers
// cannot be had, when a worker's generator cannot deliver, or when standard output is lost. The
// caller has made sure beforehand that the run fits the system's limits (run_limits.h).
template <typename G>
RunResult runBenchmark(std::string_view label, std::string_view fileName, std::int32_t threadCount,
                       const RunSettings& run) {
    platform::OutputFile file = openOutputFile(fileName, run);
    auto workers = prepareWorkers<G>(threadCount, run);
    warmUpBehindLabel(label);
    const Interval wall = timeWorkers(workers.handles.get(), threadCount);
    failIfAWorkerFailed(workers);
    const bool written = writeBuffers(file, workers);
    const RunResult result = summarize(label, workers, run, wall);
    printResult(result);
    workers = {};
    if (!written) {
        failWriting(fileName);
    }
    failIfOutputLost();
    return result;
}

}  // namespace tarvix
