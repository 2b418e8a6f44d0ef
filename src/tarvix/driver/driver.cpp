#include "tarvix/driver/driver.h"

#include <iostream>

#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/hardware_rng_support.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "platform/threads.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/driver/feature_report.h"
#include "tarvix/driver/option_loop.h"
#include "tarvix/driver/settings.h"

namespace tarvix {
namespace {
constexpr int megabyteShift = 20;

void printLine(const std::string& line) {
    std::cout << line << '\n' << std::flush;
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
    platform::SetPriorityClass(platform::GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

void runGenerators(std::int32_t threadCount, std::uint64_t warmUpIncrements) {
    runBenchmark<generators::DummyByteGenerator>(threadCount, warmUpIncrements);
    runBenchmark<generators::MultiplyWithCarry>(threadCount, warmUpIncrements);
    runBenchmark<generators::MultiplicativeCongruential<1>>(threadCount, warmUpIncrements);
    runBenchmark<generators::MersenneTwister>(threadCount, warmUpIncrements);
    if (generators::hardwareRngSupported()) {
        runBenchmark<generators::Tarvix16>(threadCount, warmUpIncrements);
        runBenchmark<generators::Tarvix32>(threadCount, warmUpIncrements);
        runBenchmark<generators::Tarvix64>(threadCount, warmUpIncrements);
    }
}

void runAllThreadCounts(std::uint64_t warmUpIncrements) {
    const std::int32_t countsInUse = settings.numThreadCounts > 0 ? settings.numThreadCounts : 1;
    for (std::int32_t i = 0; i < countsInUse; ++i) {
        const std::int32_t threadCount = settings.threadCounts[static_cast<std::size_t>(i)];
        if (settings.verbosity >= 1) {
            printThreadCountHeader(threadCount);
        }
        runGenerators(threadCount, warmUpIncrements);
    }
}

int runProgram(int argc, char** argv) {
    readCommandLine(argc, argv);
    prepareRuns();
    runAllThreadCounts();
    return 0;
}

}  // namespace tarvix
