// Runs each generator's passes over one 64 MByte buffer through the worker's own routine, the
// function that tarvix starts its workers with (worker_passes.h), beside the same recurrences as
// plain loops in both forms, one value after the other, memset for the dummy's fill, std::mt19937
// and, for the Mersenne Twister's fill, an AVX2 block form written for the benchmark. Every figure
// is a best pass, as tarvix reports it: the worker keeps the best of its passes, the references
// are timed the same way. The hardware generators' workers run only where CPUID reports the
// instruction, whatever the vendor, beside a plain loop of the instruction. After the figures the
// program prints the ratios of the times that matter: each worker's pass over its plain loop, the
// dummy's fill over memset, the Mersenne Twister's fill over the AVX2 form, std::mt19937 over the
// Mersenne Twister, and the fills of a 256 MiB buffer, past the cache, over the same forms
// storing through it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/congruential_forms.h"
#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/mersenne_twister.h"
#include "generators/mersenne_twister_forms.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/multiply_with_carry_forms.h"
#include "generators/vector_form.h"
#include "platform/processor.h"
#include "ratio_reporter.h"
#include "reference_loops.h"
#include "tarvix/common/byte_counts.h"
#include "worker_passes.h"

namespace {

constexpr std::int64_t bufferBytes = 64 * tarvix::bytesPerMByte;

// The one buffer that every benchmark fills, as a run's worker gets its own.
void* sharedBuffer() {
    static void* const buffer = reference::touchedBufferAsARunsWorkerGetsIt(bufferBytes);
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

template <typename G, bool fill>
void workerPasses(benchmark::State& state) {
    reference::timeWorkerPasses<G>(state, bufferOf<typename G::ValueType>(), bufferBytes, fill);
}

// A buffer four times as large as the caches hold, where the vector forms store past the cache,
// for the fills beside the same forms storing through it, as they did before.
constexpr std::int64_t largeBufferBytes = 256 * tarvix::bytesPerMByte;

template <typename T>
T* largeBufferOf() {
    static void* const buffer = reference::touchedBufferAsARunsWorkerGetsIt(largeBufferBytes);
    return static_cast<T*>(buffer);
}

template <typename G>
void largeWorkerFill(benchmark::State& state) {
    reference::timeWorkerPasses<G>(state, largeBufferOf<typename G::ValueType>(), largeBufferBytes,
                                   true);
}

// The generators' forms storing through the cache, whatever the buffer's size.
void fillThroughTheCache(generators::MultiplicativeCongruential<1>& generator, std::uint8_t* bytes,
                         std::int64_t count) {
    generator.state = generators::congruential::fill(
        generators::widestVectorForm(), generators::Stores::cached, generator.state, bytes, count);
}

void fillThroughTheCache(generators::MersenneTwister& generator, std::uint32_t* values,
                         std::int64_t count) {
    generator.index =
        generators::twister::draw(generators::widestVectorForm(), generators::Stores::cached,
                                  generator.state.data(), generator.index, values, count);
}

void fillThroughTheCache(generators::MultiplyWithCarry& generator, std::uint32_t* values,
                         std::int64_t count) {
    generators::mwc::fill(generators::widestVectorForm(), generators::Stores::cached, generator.x,
                          values, count);
}

template <typename G>
void largeFillThroughTheCache(benchmark::State& state) {
    using T = typename G::ValueType;
    G generator;
    reference::timeBestPasses(state, largeBufferBytes, [&] {
        fillThroughTheCache(generator, largeBufferOf<T>(),
                            largeBufferBytes / static_cast<std::int64_t>(sizeof(T)));
    });
}

template <typename G, typename Loop>
void fillAsPlainLoop(benchmark::State& state) {
    using T = typename G::ValueType;
    T* buffer = bufferOf<T>();
    const G seeded;
    Loop loop = Loop::continuing(seeded);
    reference::timeBestPasses(state, bufferBytes, [&] { loop.fill(buffer, elementsOf<T>()); });
}

template <typename G, typename Loop>
void drawAsPlainLoop(benchmark::State& state) {
    using T = typename G::ValueType;
    const G seeded;
    Loop loop = Loop::continuing(seeded);
    reference::timeBestPasses(state, bufferBytes, [&] { loop.draw(elementsOf<T>()); });
}

void standardMersenneTwister(benchmark::State& state) {
    auto* buffer = bufferOf<std::uint32_t>();
    std::mt19937 engine(generators::getSeed<std::uint32_t>());
    reference::timeBestPasses(state, bufferBytes, [&] {
        for (std::int64_t i = 0; i < elementsOf<std::uint32_t>(); ++i) {
            buffer[i] = static_cast<std::uint32_t>(engine());
        }
    });
}

// CPUID leaf 1, ECX bit 30: the processor has the instruction, whoever made it.
bool processorHasInstruction() {
    return (platform::cpuid(1, 0).ecx >> 30 & 1u) != 0;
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
    generators::fillValuesFrom(generator, expected.data(), count);
    loop.fill(actual.data(), count);
    if (expected != actual) {
        std::cerr << "The plain loop of " << name << " does not yield the generator's values.\n";
        return false;
    }
    return true;
}

// The pairs whose ratio the report ends with: a worker's pass over its plain loop.
std::vector<std::pair<std::string, std::string>>& comparedPairs() {
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

// Both passes of generator G's worker, each beside its plain loop.
template <typename G, typename Loop>
void registerGenerator(const std::string& label) {
    using reference::registerManuallyTimed;
    for (const char* mode : {"fill", "draw-only"}) {
        const std::string worker = label + "/" + mode + "/worker";
        const std::string plainLoop = label + "/" + mode + "/plain loop";
        const bool fill = std::string(mode) == "fill";
        registerManuallyTimed(worker, fill ? workerPasses<G, true> : workerPasses<G, false>);
        registerManuallyTimed(plainLoop,
                              fill ? fillAsPlainLoop<G, Loop> : drawAsPlainLoop<G, Loop>);
        comparedPairs().emplace_back(worker, plainLoop);
    }
}

// A fill of the large buffer by the worker, which stores past the cache, beside the same form
// storing through it.
template <typename G>
void registerLargeFill(const std::string& label) {
    const std::string worker = label + "/fill 256 MiB/worker";
    const std::string throughTheCache = label + "/fill 256 MiB/through the cache";
    reference::registerManuallyTimed(worker, largeWorkerFill<G>);
    reference::registerManuallyTimed(throughTheCache, largeFillThroughTheCache<G>);
    comparedPairs().emplace_back(worker, throughTheCache);
}

void registerBenchmarks() {
    using namespace generators;
    using reference::registerManuallyTimed;
    registerGenerator<DummyByteGenerator, reference::ZeroLoop>("Dummy Byte");
    registerManuallyTimed("Dummy Byte/fill/memset",
                          fillAsPlainLoop<DummyByteGenerator, reference::MemsetLoop>);
    registerGenerator<MultiplyWithCarry, reference::MultiplyWithCarryLoop>("Marsaglia");
    registerGenerator<MultiplicativeCongruential<1>, reference::CongruentialLoop>("MCG");
    registerGenerator<MersenneTwister, reference::MersenneTwisterLoop>("Mersenne-Twister");
    if (reference::Avx2BlockTwisterLoop::hasAvx2()) {
        registerManuallyTimed("Mersenne-Twister/fill/AVX2 reference",
                              fillAsPlainLoop<MersenneTwister, reference::Avx2BlockTwisterLoop>);
    }
    registerManuallyTimed("Mersenne-Twister/std::mt19937", standardMersenneTwister);
    registerLargeFill<MultiplyWithCarry>("Marsaglia");
    registerLargeFill<MultiplicativeCongruential<1>>("MCG");
    registerLargeFill<MersenneTwister>("Mersenne-Twister");
    if (processorHasInstruction()) {
        using reference::InstructionLoop;
        registerGenerator<Tarvix16, InstructionLoop<std::uint16_t>>("tarvix16");
        registerGenerator<Tarvix32, InstructionLoop<std::uint32_t>>("tarvix32");
        registerGenerator<Tarvix64, InstructionLoop<std::uint64_t>>("tarvix64");
    } else {
        std::printf(
            "This processor lacks the hardware random-number instruction: "
            "no hardware benchmarks.\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    using generators::MersenneTwister;
    using generators::MultiplyWithCarry;
    using Congruential = generators::MultiplicativeCongruential<1>;
    const bool loopsMatch =
        loopMatchesGenerator<Congruential, reference::CongruentialLoop>("MCG") &&
        loopMatchesGenerator<MultiplyWithCarry, reference::MultiplyWithCarryLoop>("Marsaglia") &&
        loopMatchesGenerator<MersenneTwister, reference::MersenneTwisterLoop>("Mersenne-Twister") &&
        (!reference::Avx2BlockTwisterLoop::hasAvx2() ||
         loopMatchesGenerator<MersenneTwister, reference::Avx2BlockTwisterLoop>(
             "the AVX2 Mersenne-Twister"));
    if (!loopsMatch) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
    std::vector<std::pair<std::string, std::string>> ratios = comparedPairs();
    ratios.emplace_back("Dummy Byte/fill/worker", "Dummy Byte/fill/memset");
    ratios.emplace_back("Mersenne-Twister/fill/worker", "Mersenne-Twister/fill/AVX2 reference");
    ratios.emplace_back("Mersenne-Twister/std::mt19937", "Mersenne-Twister/fill/worker");
    reference::RatioReporter reporter(std::move(ratios), reference::RatioReporter::Time::real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
