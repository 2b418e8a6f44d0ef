// One measured run of one generator class with N worker threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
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

// Pass times kept per worker at the most: 16 MiB of them, so that a call with a huge pass count
// does not claim its memory up front.
inline constexpr std::int32_t maxKeptPassTimes = 1 << 20;

// A run's workers: their records, which own the buffers and thread handles, and the same handles
// in worker order for resuming and waiting. Releasing it closes the handles and frees the buffers.
template <typename T>
struct Workers {
    std::int32_t count = 0;
    std::unique_ptr<platform::HANDLE[]> handles;
    std::unique_ptr<ThreadParams<T>[]> params;
};

// The output file of a run on its own, open when the run has a file and writes to files; not
// open otherwise. It is this program's alone until closed. Ends the program, before changing a
// byte of the file, when it cannot be opened or another program is writing it.
platform::OutputFile openOutputFile(std::string_view fileName, const RunSettings& run);

// Empties `file` (or, appending, keeps it for writes at its end) as the run's first step; ends
// the program before the run's label when the system refuses. Nothing to do without a file.
void startWritingOrFail(platform::OutputFile* file, std::string_view fileName);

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
            record.passTimesKept = std::min(run.iterations, maxKeptPassTimes);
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

// Writes every worker's buffer to the file, worker 0 first, with "Schreiben ..." shown while each
// is written. Returns false when a write failed; true without a file.
template <typename T>
bool writeBuffers(platform::OutputFile* file, const Workers<T>& workers) {
    if (file == nullptr) {
        return true;
    }
    bool written = true;
    for (std::int32_t i = 0; i < workers.count; ++i) {
        const ThreadParams<T>& record = workers.params[i];
        showWriting();
        if (record.buffer != nullptr) {
            written = file->write(record.buffer, record.bufferSize) && written;
        }
        clearWriting();
    }
    return written;
}

// The spread of the kept pass times of all workers, in microseconds.
template <typename T>
PassSpread passSpreadOf(const Workers<T>& workers) {
    std::vector<double> microseconds;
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

// Measures generator class G with `threadCount` workers (at least 1) under `label`, writing its
// values to `file`, the open file `fileName` that the caller holds (none when null), and returns
// its figures, after every worker has ended and everything the run allocated has been released.
// The run empties the file first, or with `run.append` writes behind what it holds. Ends the
// process with exit code 1 when the file cannot be emptied or written, when its threads or buffers
// cannot be had, or when standard output is lost. The caller has made sure beforehand that the
// run fits the system's limits (run_limits.h).
template <typename G>
RunResult runBenchmark(std::string_view label, std::string_view fileName,
                       platform::OutputFile* file, std::int32_t threadCount,
                       const RunSettings& run) {
    startWritingOrFail(file, fileName);
    auto workers = prepareWorkers<G>(threadCount, run);
    warmUpBehindLabel(label);
    const Interval wall = timeWorkers(workers.handles.get(), threadCount);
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

// A run on its own, which holds no file of a call: opens `fileName` (none when empty) when it
// starts, ending the program when it cannot be opened or another program is writing it, hands it
// to `measure`, and closes it at the end, ending the program when that fails.
RunResult runOnItsOwn(std::string_view fileName, const RunSettings& run,
                      const std::function<RunResult(platform::OutputFile* file)>& measure);

// The run of generator class G on its own (runOnItsOwn).
template <typename G>
RunResult runBenchmark(std::string_view label, std::string_view fileName, std::int32_t threadCount,
                       const RunSettings& run) {
    return runOnItsOwn(fileName, run, [&](platform::OutputFile* file) {
        return runBenchmark<G>(label, fileName, file, threadCount, run);
    });
}

}  // namespace tarvix
