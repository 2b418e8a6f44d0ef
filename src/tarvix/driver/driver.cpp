#include "tarvix/driver/driver.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/hardware_rng_support.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "platform/console.h"
#include "platform/process_setup.h"
#include "platform/threads.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/bench/run_failures.h"
#include "tarvix/bench/run_limits.h"
#include "tarvix/driver/feature_report.h"
#include "tarvix/driver/more_generators.h"
#include "tarvix/driver/option_loop.h"
#include "tarvix/driver/result_recorder.h"
#include "tarvix/driver/stuck_instruction_guard.h"

namespace tarvix {
namespace {
constexpr int megabyteShift = 20;

void printLine(const std::string& line) {
    platform::printLine(std::cout, line);
}

std::int32_t largestThreadCount(const Settings& prepared) {
    const auto counts = prepared.threadCounts.begin();
    return *std::max_element(counts, counts + std::max(prepared.numThreadCounts, 1));
}

void printThreadCountHeader(std::int32_t threadCount) {
    printLine("");
    printLine("... in " + std::to_string(threadCount) + " Thread" + (threadCount == 1 ? "" : "s") +
              ":");
}
}  // namespace

void prepareRuns() {
    if (!settings.writeToMemory) {
        settings.writeToFile = false;
    }
    printCpuFeatures();
    if (settings.verbosity >= 1) {
        printLine("");
        printLine("Generieren von " + std::to_string(settings.iterations) + "x" +
                  std::to_string(settings.bufferSize) + " MByte ...");
    }
    settings.bufferSize <<= megabyteShift;
    using namespace platform::windows_names;  // HIGH_PRIORITY_CLASS, a macro on Windows
    platform::SetPriorityClass(platform::GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

bool hardwareRunsTakePlace() {
    return generators::hardwareRngUsable(settings.vendorCheck);
}

void guardAgainstStuckInstruction() {
    if (settings.vendorCheck == generators::VendorCheck::skipped && hardwareRunsTakePlace()) {
        refuseStuckInstruction();
    }
}

RunSettings runSettingsOf(const Settings& prepared) {
    RunSettings run;
    run.bufferSize = prepared.bufferSize;
    run.iterations = prepared.iterations;
    run.writeToFile = prepared.writeToFile;
    run.writeToMemory = prepared.writeToMemory;
    run.append = prepared.append;
    run.bindToCore = prepared.bindToCore;
    run.keepPassTimes = !prepared.jsonFile.empty() || !prepared.csvFile.empty();
    return run;
}

std::vector<RunResult> runGenerators(std::int32_t threadCount, const RunSettings& run) {
    std::vector<RunResult> results;
    results.push_back(runBenchmark<generators::DummyByteGenerator>(threadCount, run));
    results.push_back(runBenchmark<generators::MultiplyWithCarry>(threadCount, run));
    results.push_back(runBenchmark<generators::MultiplicativeCongruential<1>>(threadCount, run));
    results.push_back(runBenchmark<generators::MersenneTwister>(threadCount, run));
    if (hardwareRunsTakePlace()) {
        results.push_back(runBenchmark<generators::Tarvix16>(threadCount, run));
        results.push_back(runBenchmark<generators::Tarvix32>(threadCount, run));
        results.push_back(runBenchmark<generators::Tarvix64>(threadCount, run));
    }
    if (settings.moreGenerators) {
        const std::vector<RunResult> more = runMoreGenerators(threadCount, run);
        results.insert(results.end(), more.begin(), more.end());
    }
    return results;
}

std::vector<RunResult> runAllThreadCounts() {
    const RunSettings run = runSettingsOf(settings);
    const std::int32_t countsInUse = settings.numThreadCounts > 0 ? settings.numThreadCounts : 1;
    std::vector<RunResult> results;
    for (std::int32_t i = 0; i < countsInUse; ++i) {
        const std::int32_t threadCount = settings.threadCounts[static_cast<std::size_t>(i)];
        if (settings.verbosity >= 1) {
            printThreadCountHeader(threadCount);
        }
        const auto countResults = runGenerators(threadCount, run);
        results.insert(results.end(), countResults.begin(), countResults.end());
    }
    return results;
}

int runProgram(int argc, char** argv) {
    platform::occupyClosedStandardStreams();
    platform::ignoreWriteSignals();
    // The parser reorders argv; the result files record the words as given.
    const std::vector<std::string> commandLine(argv, argv + argc);
    readCommandLine(argc, argv);
    guardAgainstStuckInstruction();
    ResultRecorder recorder(settings, commandLine);
    prepareRuns();
    // Before the first run, so that a refusal comes before any file is touched.
    refuseRunsBeyondLimits(largestThreadCount(settings), runSettingsOf(settings));
    recorder.openFiles();
    recorder.add(runAllThreadCounts());
    recorder.write();
    failIfOutputLost();
    return 0;
}

}  // namespace tarvix
