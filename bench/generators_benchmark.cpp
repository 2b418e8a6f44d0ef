// Runs each generator's passes over one 64 MByte buffer as a worker does (a local object of its
// own class; a fill pass through fillValuesFrom, in bulk where the generator fills so, else one get
// per element, and a draw-only pass through drawPass, one value per element into the optimisation
// barrier), beside the same recurrences as plain loops in both forms, one value after the other,
// memset for the dummy's fill, std::mt19937 and, for the Mersenne Twister's fill, an AVX2 block
// form written for the benchmark. The hardware generators' passes are compiled as the hardware
// runs' worker is and stand beside a plain loop of the instruction; they run only where CPUID
// reports the instruction, whatever the vendor. After the figures the program prints the ratios
// of the times that matter: each pass over its plain loop, the dummy's fill over memset, the
// Mersenne Twister's fill over the AVX2 form, and std::mt19937 over the Mersenne Twister.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "platform/processor.h"
#include "ratio_reporter.h"
#include "reference_loops.h"
#include "tarvix/bench/generator_thread.h"
#include "tarvix/common/byte_counts.h"

namespace {

constexpr std::int64_t bufferBytes = 64 * tarvix::bytesPerMByte;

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

// The software generators' passes, as the worker's template compiles them.
struct SoftwarePasses {
    template <typename G, typename T>
    static void fill(G& generator, T* buffer, std::int64_t count) {
        generators::fillValuesFrom(generator, buffer, count);
    }
    template <typename G>
    static void draw(G& generator, std::int64_t count) {
        tarvix::drawPass(generator, count);
    }
};

// The hardware generators' passes, compiled as the hardware runs' worker is: for the instruction,
// with every call inlined.
struct HardwarePasses {
    template <typename G, typename T>
    TARVIX_HARDWARE_RANDOM_TARGET __attribute__((flatten)) static void fill(G& generator, T* buffer,
                                                                            std::int64_t count) {
        generators::fillValuesFrom(generator, buffer, count);
    }
    template <typename G>
    TARVIX_HARDWARE_RANDOM_TARGET __attribute__((flatten)) static void draw(G& generator,
                                                                            std::int64_t count) {
        tarvix::drawPass(generator, count);
    }
};

template <typename G, typename Passes>
void fillThroughInterface(benchmark::State& state) {
    using T = typename G::ValueType;
    T* buffer = bufferOf<T>();
    G generator;
    for (auto _ : state) {
        Passes::fill(generator, buffer, elementsOf<T>());
        benchmark::ClobberMemory();
    }
    countBytes(state);
}

template <typename G, typename Passes>
void drawThroughInterface(benchmark::State& state) {
    using T = typename G::ValueType;
    G generator;
    for (auto _ : state) {
        Passes::draw(generator, elementsOf<T>());
    }
    countBytes(state);
}

template <typename G, typename Loop>
void fillAsPlainLoop(benchmark::State& state) {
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

template <typename G, typename Loop>
void drawAsPlainLoop(benchmark::State& state) {
    using T = typename G::ValueType;
    const G seeded;
    Loop loop = Loop::continuing(seeded);
    for (auto _ : state) {
        loop.draw(elementsOf<T>());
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

// The pairs whose ratio the report ends with: a pass through the interface over its plain loop.
std::vector<std::pair<std::string, std::string>>& comparedPairs() {
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

// Both passes of generator G, each beside its plain loop.
template <typename G, typename Loop, typename Passes = SoftwarePasses>
void registerGenerator(const std::string& label) {
    using reference::registerInMilliseconds;
    for (const char* mode : {"fill", "draw-only"}) {
        const std::string interface = label + "/" + mode + "/interface";
        const std::string plainLoop = label + "/" + mode + "/plain loop";
        const bool fill = std::string(mode) == "fill";
        registerInMilliseconds(
            interface, fill ? fillThroughInterface<G, Passes> : drawThroughInterface<G, Passes>);
        registerInMilliseconds(plainLoop,
                               fill ? fillAsPlainLoop<G, Loop> : drawAsPlainLoop<G, Loop>);
        comparedPairs().emplace_back(interface, plainLoop);
    }
}

void registerBenchmarks() {
    using namespace generators;
    using reference::registerInMilliseconds;
    registerGenerator<DummyByteGenerator, reference::ZeroLoop>("Dummy Byte");
    registerInMilliseconds("Dummy Byte/fill/memset",
                           fillAsPlainLoop<DummyByteGenerator, reference::MemsetLoop>);
    registerGenerator<MultiplyWithCarry, reference::MultiplyWithCarryLoop>("Marsaglia");
    registerGenerator<MultiplicativeCongruential<1>, reference::CongruentialLoop>("MCG");
    registerGenerator<MersenneTwister, reference::MersenneTwisterLoop>("Mersenne-Twister");
    if (reference::Avx2BlockTwisterLoop::hasAvx2()) {
        registerInMilliseconds("Mersenne-Twister/fill/AVX2 reference",
                               fillAsPlainLoop<MersenneTwister, reference::Avx2BlockTwisterLoop>);
    }
    registerInMilliseconds("Mersenne-Twister/std::mt19937", standardMersenneTwister);
    if (processorHasInstruction()) {
        using reference::InstructionLoop;
        registerGenerator<Tarvix16, InstructionLoop<std::uint16_t>, HardwarePasses>("tarvix16");
        registerGenerator<Tarvix32, InstructionLoop<std::uint32_t>, HardwarePasses>("tarvix32");
        registerGenerator<Tarvix64, InstructionLoop<std::uint64_t>, HardwarePasses>("tarvix64");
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
    ratios.emplace_back("Dummy Byte/fill/interface", "Dummy Byte/fill/memset");
    ratios.emplace_back("Mersenne-Twister/fill/interface", "Mersenne-Twister/fill/AVX2 reference");
    ratios.emplace_back("Mersenne-Twister/std::mt19937", "Mersenne-Twister/fill/interface");
    reference::RatioReporter reporter(std::move(ratios), reference::RatioReporter::Time::processor);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
