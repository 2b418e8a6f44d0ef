// The label and the output file of the runs that --more-generators adds.
#pragma once

#include <string_view>

#include "generators/hardware_seed_generators.h"
#include "generators/pcg64.h"
#include "generators/system_random.h"
#include "generators/xoshiro256.h"
#include "tarvix/bench/benchmark_runs.h"
#if TARVIX_CIPHER_GENERATORS
#include "generators/aes128_ctr.h"
#include "generators/chacha20.h"
#endif

namespace tarvix {

// Ties each further generator type to its run names at compile time, through explicit
// specializations of BenchmarkRun that hold only constants, so no object or registration step is
// involved. A specialization has to be visible before anything instantiates BenchmarkRun for that
// type, so code that runs these generators must include this header first.
template <>
struct BenchmarkRun<generators::SystemRandom> {
    static constexpr std::string_view label = "getrandom";
    static constexpr std::string_view fileName = "getrandom.dat";
};

#if TARVIX_CIPHER_GENERATORS
// Under the same condition as the includes above: without it the two cipher types are not declared
// and these specializations would not compile.
template <>
struct BenchmarkRun<generators::ChaCha20> {
    static constexpr std::string_view label = "ChaCha20";
    static constexpr std::string_view fileName = "chacha20.dat";
};

template <>
struct BenchmarkRun<generators::Aes128Ctr> {
    static constexpr std::string_view label = "AES-128-CTR";
    static constexpr std::string_view fileName = "aes128ctr.dat";
};
#endif

template <>
struct BenchmarkRun<generators::Xoshiro256StarStar> {
    static constexpr std::string_view label = "xoshiro256**";
    // Leaves out the label's asterisks, which shells expand as wildcards and Windows forbids in
    // file names.
    static constexpr std::string_view fileName = "xoshiro256.dat";
};

template <>
struct BenchmarkRun<generators::Pcg64> {
    static constexpr std::string_view label = "PCG64";
    static constexpr std::string_view fileName = "pcg64.dat";
};

// The three seed widths have separate file names, so their runs do not write over one another's
// output.
template <>
struct BenchmarkRun<generators::TarvixSeed16> {
    static constexpr std::string_view label = "tarvixseed16";
    static constexpr std::string_view fileName = "tarvixseed16.dat";
};

template <>
struct BenchmarkRun<generators::TarvixSeed32> {
    static constexpr std::string_view label = "tarvixseed32";
    static constexpr std::string_view fileName = "tarvixseed32.dat";
};

template <>
struct BenchmarkRun<generators::TarvixSeed64> {
    static constexpr std::string_view label = "tarvixseed64";
    static constexpr std::string_view fileName = "tarvixseed64.dat";
};

}  // namespace tarvix
