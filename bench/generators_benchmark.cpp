// Fills one 64 MByte buffer with each generator as a worker does (a local object of its own
// class, one get per element through fillPass), beside the same recurrences as plain loops and
// std::mt19937. After the figures it prints the ratios that matter: each generator against its
// plain loop, and std::mt19937 against the Mersenne Twister.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "generators/dummy_byte_generator.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "reference_loops.h"
#include "tarvix/bench/generator_thread.h"

namespace {

constexpr std::int64_t bufferBytes = std::int64_t{64} << 20;

// The one buffer that every benchmark fills, touched once so that no benchmark pays for its
// first page faults.
void* sharedBuffer() {
    static void* const buffer = [] {
        void* memory = ::operator new(static_cast<std::size_t>(bufferBytes));
        std::memset(memory, 0, static_cast<std::size_t>(bufferBytes));
        return memory;
    }();
    return buffer;
}

template <typename T>
T* bufferOf() {
    return static_cast<T*>(sharedBuffer());
}

template <typename T>
constexpr std::int64_t elementsOf() {
    return bufferBytes / static_cast<std::int64_t>(sizeof(T));
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * bufferBytes);
}

template <typename G>
void throughInterface(benchmark::State& state) {
    using T = typename G::ValueType;
    T* buffer = bufferOf<T>();
    G generator;
    for (auto _ : state) {
        tarvix::fillPass(generator, buffer, elementsOf<T>());
        benchmark::ClobberMemory();
    }
    countBytes(state);
}

template <typename G, typename Loop>
void asPlainLoop(benchmark::State& state) {
    using T = typename G::ValueType;
    T* buffer = bufferOf<T>();
    const G seeded;
    Loop loop = Loop::continuing(seeded);
    for (auto _ : state) {
        loop.fill(buffer, elementsOf<T>());
        benchmark::ClobberMemory();
    }
    countBytes(state);
}

void zeroLoop(benchmark::State& state) {
    auto* buffer = bufferOf<std::uint8_t>();
    for (auto _ : state) {
        for (std::int64_t i = 0; i < elementsOf<std::uint8_t>(); ++i) {
            buffer[i] = 0;
        }
        benchmark::ClobberMemory();
    }
    countBytes(state);
}

void standardMersenneTwister(benchmark::State& state) {
    auto* buffer = bufferOf<std::uint32_t>();
    std::mt19937 engine(generators::getSeed<std::uint32_t>());
    for (auto _ : state) {
        for (std::int64_t i = 0; i < elementsOf<std::uint32_t>(); ++i) {
            buffer[i] = static_cast<std::uint32_t>(engine());
        }
        benchmark::ClobberMemory();
    }
    countBytes(state);
}

// A plain loop only stands for a generator if it yields the generator's values. Compares a few
// blocks' worth, so that the Mersenne Twister's regenerations are among them.
template <typename G, typename Loop>
bool loopMatchesGenerator(const char* name) {
    using T = typename G::ValueType;
    constexpr std::int64_t count = 4 * generators::MersenneTwister::stateSize + 7;
    G generator;
    Loop loop = Loop::continuing(generator);
    std::vector<T> expected(count);
    std::vector<T> actual(count);
    tarvix::fillPass(generator, expected.data(), count);
    loop.fill(actual.data(), count);
    if (expected != actual) {
        std::cerr << "The plain loop of " << name << " does not yield the generator's values.\n";
        return false;
    }
    return true;
}

// The console report, followed by the ratios of the medians (or of the single runs when there
// are no repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                singles_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios of times (%s):\n", medians_.empty() ? "single runs" : "medians");
        ratio("Dummy Byte/interface", "Dummy Byte/plain loop");
        ratio("Marsaglia/interface", "Marsaglia/plain loop");
        ratio("MCG/interface", "MCG/plain loop");
        ratio("Mersenne-Twister/interface", "Mersenne-Twister/plain loop");
        ratio("Mersenne-Twister/std::mt19937", "Mersenne-Twister/interface");
    }

  private:
    void ratio(const std::string& numerator, const std::string& denominator) {
        const auto& times = medians_.empty() ? singles_ : medians_;
        const auto top = times.find(numerator);
        const auto bottom = times.find(denominator);
        if (top == times.end() || bottom == times.end()) {
            return;
        }
        std::printf("  %-30s / %-30s %6.3f\n", numerator.c_str(), denominator.c_str(),
                    top->second / bottom->second);
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

void registerBenchmarks() {
    using generators::DummyByteGenerator;
    using generators::MersenneTwister;
    using generators::MultiplicativeCongruential;
    using generators::MultiplyWithCarry;
    using Congruential = MultiplicativeCongruential<1>;

    const auto milliseconds = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond);
    };
    milliseconds(
        benchmark::RegisterBenchmark("Dummy Byte/interface", throughInterface<DummyByteGenerator>));
    milliseconds(benchmark::RegisterBenchmark("Dummy Byte/plain loop", zeroLoop));
    milliseconds(
        benchmark::RegisterBenchmark("Marsaglia/interface", throughInterface<MultiplyWithCarry>));
    milliseconds(benchmark::RegisterBenchmark(
        "Marsaglia/plain loop", asPlainLoop<MultiplyWithCarry, reference::MultiplyWithCarryLoop>));
    milliseconds(benchmark::RegisterBenchmark("MCG/interface", throughInterface<Congruential>));
    milliseconds(benchmark::RegisterBenchmark(
        "MCG/plain loop", asPlainLoop<Congruential, reference::CongruentialLoop>));
    milliseconds(benchmark::RegisterBenchmark("Mersenne-Twister/interface",
                                              throughInterface<MersenneTwister>));
    milliseconds(
        benchmark::RegisterBenchmark("Mersenne-Twister/plain loop",
                                     asPlainLoop<MersenneTwister, reference::MersenneTwisterLoop>));
    milliseconds(
        benchmark::RegisterBenchmark("Mersenne-Twister/std::mt19937", standardMersenneTwister));
}

}  // namespace

int main(int argc, char** argv) {
    using generators::MersenneTwister;
    using generators::MultiplyWithCarry;
    using Congruential = generators::MultiplicativeCongruential<1>;
    const bool loopsMatch =
        loopMatchesGenerator<Congruential, reference::CongruentialLoop>("MCG") &&
        loopMatchesGenerator<MultiplyWithCarry, reference::MultiplyWithCarryLoop>("Marsaglia") &&
        loopMatchesGenerator<MersenneTwister, reference::MersenneTwisterLoop>("Mersenne-Twister");
    if (!loopsMatch) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
