// The label and the output file of every generator's run. An empty file name means the run writes
// no file, whatever the settings say.
#pragma once

#include <string_view>

#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"

namespace tarvix {

// Left undefined, so that a generator without a specialisation here stops the build where its
// label or file name is used, instead of running under a wrong one.
template <typename G>
struct BenchmarkRun;

// With an empty name openOutputFile returns a file that is not open, so runOnItsOwn passes null to
// the measurement even when the settings ask for files.
template <>
struct BenchmarkRun<generators::DummyByteGenerator> {
    static constexpr std::string_view label = "Dummy Byte";
    static constexpr std::string_view fileName = {};
};

template <>
struct BenchmarkRun<generators::MultiplyWithCarry> {
    static constexpr std::string_view label = "Marsaglia";
    static constexpr std::string_view fileName = "mwc.dat";
};

// Covers the argument 1 alone; another instantiation needs its own specialisation.
template <>
struct BenchmarkRun<generators::MultiplicativeCongruential<1>> {
    static constexpr std::string_view label = "MCG";
    static constexpr std::string_view fileName = "mcg.dat";
};

template <>
struct BenchmarkRun<generators::MersenneTwister> {
    static constexpr std::string_view label = "Mersenne-Twister";
    static constexpr std::string_view fileName = "mt.dat";
};

// The file name must differ from the others: a run without append empties its file first and would
// wipe the values of an earlier run.
template <>
struct BenchmarkRun<generators::Tarvix16> {
    static constexpr std::string_view label = "tarvix16";
    static constexpr std::string_view fileName = "tarvix16.dat";
};

template <>
struct BenchmarkRun<generators::Tarvix32> {
    static constexpr std::string_view label = "tarvix32";
    static constexpr std::string_view fileName = "tarvix32.dat";
};

template <>
struct BenchmarkRun<generators::Tarvix64> {
    static constexpr std::string_view label = "tarvix64";
    static constexpr std::string_view fileName = "tarvix64.dat";
};

}  // namespace tarvix
