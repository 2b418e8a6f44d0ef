// The label and the output file of every generator's run. An empty file name means the run writes
// no file, whatever the settings say.
#pragma once

#include <string_view>

#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"

namespace tarvix {

template <typename G>
struct BenchmarkRun;

template <>
struct BenchmarkRun<generators::DummyByteGenerator> {
    static constexpr std::string_view label = "Dummy Byte";
    static constexpr std::string_view fileName = {};
};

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
