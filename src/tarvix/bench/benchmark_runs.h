// The label and the output file of every generator's run. An empty file name means the run writes
// no file, whatever the settings say.
#pragma once

#include <string_view>

#include "generators/dummy_byte_generator.h"

namespace tarvix {

template <typename G>
struct BenchmarkRun;

template <>
struct BenchmarkRun<generators::DummyByteGenerator> {
    static constexpr std::string_view label = "Dummy Byte";
    static constexpr std::string_view fileName = {};
};

}  // namespace tarvix
