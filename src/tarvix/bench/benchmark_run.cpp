/*
 * Shows a run's steps on one console line and times its workers. Each passing text is taken back
 * with backspaces before the next appears, and printResult or endLineWithoutResult ends the line.
 * The calls must therefore keep their order: warm-up, timing, writing, result.
 */
#include "tarvix/bench/benchmark_run.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "platform/console.h"
#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/warm_up.h"
#include "tarvix/common/program_seams.h"

namespace tarvix {

void startWritingOrFail(platform::OutputFile* file, std::string_view fileName) {
    if (file != nullptr && !file->startWriting()) {
        // Ends the label's line first, so that the failure message starts on its own.
        endLineWithoutResult();
        failOpening(fileName);
    }
}

void warmUpBehindLabel(std::string_view label) {
    std::cout << labelField(label) << warmUpText << std::flush;
    warmUp(warmUpIncrementsOfARun());
    std::cout << backspacesOver(warmUpText) << generatingText << std::flush;
}

namespace {
// How often a run's wait wakes to tell an observer the workers' progress.
constexpr platform::DWORD progressIntervalMs = 250;

void waitForWorkers(const platform::HANDLE* handles, std::int32_t count, RunObserver* observer,
                    const SlowestPass& slowestPass) {
    if (observer == nullptr) {
        platform::waitForAllThreads(handles, count);
        return;
    }
    while (!platform::waitForAllThreadsFor(handles, count, progressIntervalMs)) {
        // Reached after each 250 ms in which the workers have not all ended. With an observer
        // slowestPass must hold a function, as calling the empty default throws.
        observer->passesRunning(slowestPass());
    }
}
}  // namespace

Interval timeWorkers(const platform::HANDLE* handles, std::int32_t count, RunObserver* observer,
                     const SlowestPass& slowestPass) {
    if (observer != nullptr) {
        observer->passesStarting();
    }
    Interval wall;
    {
        // The block keeps both the observer's calls, before and after it, out of the measured
        // time.
        Stopwatch stopwatch(wall);
        for (std::int32_t i = 0; i < count; ++i) {
            platform::ResumeThread(handles[i]);
        }
        waitForWorkers(handles, count, observer, slowestPass);
    }
    if (observer != nullptr) {
        observer->passesEnded();
    }
    std::cout << backspacesOver(generatingText);
    return reportedWallTime(wall);
}

void showWriting() {
    std::cout << writingText << std::flush;
}

void clearWriting() {
    std::cout << backspacesOver(writingText);
}

void printResult(const RunResult& result) {
    platform::printLine(
        std::cout, resultLine(result.averageBestMs, result.rate, result.invalid, result.exceeded));
}

void endLineWithoutResult() {
    platform::printLine(std::cout, "");
}

}  // namespace tarvix
