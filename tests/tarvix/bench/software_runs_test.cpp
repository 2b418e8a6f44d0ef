#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "support/child.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "tarvix/bench/benchmark_run.h"

namespace {

constexpr std::int64_t bufferBytes = std::int64_t{1} << 20;
constexpr std::int32_t passes = 2;

template <typename G>
struct ExpectedRun;

template <>
struct ExpectedRun<generators::MultiplyWithCarry> {
    static constexpr std::string_view label = "Marsaglia";
    static constexpr std::string_view fileName = "mwc.dat";
};

template <>
struct ExpectedRun<generators::MultiplicativeCongruential<1>> {
    static constexpr std::string_view label = "MCG";
    static constexpr std::string_view fileName = "mcg.dat";
};

template <>
struct ExpectedRun<generators::MersenneTwister> {
    static constexpr std::string_view label = "Mersenne-Twister";
    static constexpr std::string_view fileName = "mt.dat";
};

// What a worker's buffer holds after its passes, if its generator drew `seed`: the generator's
// values from the start of the last pass on, in native byte order.
template <typename G>
std::string lastPassOf(std::uint32_t seed) {
    using T = typename G::ValueType;
    constexpr std::int64_t count = bufferBytes / static_cast<std::int64_t>(sizeof(T));
    testsupport::TestHooks hooks;
    hooks.fixSeeds({seed});
    G generator;
    for (std::int64_t i = 0; i < (passes - 1) * count; ++i) {
        generator.next();
    }
    std::string bytes(static_cast<std::size_t>(bufferBytes), '\0');
    for (std::int64_t i = 0; i < count; ++i) {
        const T value = generator.next();
        std::memcpy(bytes.data() + i * static_cast<std::int64_t>(sizeof(T)), &value, sizeof(T));
    }
    return bytes;
}

template <typename G>
class SoftwareRun : public ::testing::Test {};

using SoftwareGenerators =
    ::testing::Types<generators::MultiplyWithCarry, generators::MultiplicativeCongruential<1>,
                     generators::MersenneTwister>;
TYPED_TEST_SUITE(SoftwareRun, SoftwareGenerators);

// Two workers, two seeds whose low bytes differ too (the congruential generator sees only those).
TYPED_TEST(SoftwareRun, WritesTheLastPassOfEachWorkerUnderItsLabel) {
    using G = TypeParam;
    using Expected = ExpectedRun<G>;
    const std::vector<std::uint32_t> workerSeeds{0x5EED0011, 0x5EED0022};
    const std::string seededFirst = lastPassOf<G>(workerSeeds[0]);
    const std::string seededSecond = lastPassOf<G>(workerSeeds[1]);
    ASSERT_NE(seededFirst, seededSecond);

    testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks;
    hooks.fixSeeds(workerSeeds);
    hooks.shortenWarmUp();
    const testsupport::ProcessResult result = testsupport::runInChild([&] {
        std::filesystem::current_path(directory.path());
        tarvix::RunSettings run;
        run.bufferSize = bufferBytes;
        run.iterations = passes;
        tarvix::runBenchmark<G>(2, run);
    });

    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string labelPart = "  " + std::string(Expected::label) + " ";
    EXPECT_EQ(testsupport::asShownOnConsole(result.standardOutput).substr(0, labelPart.size()),
              labelPart);
    const std::string file = testsupport::readFile(directory.path() / Expected::fileName);
    ASSERT_EQ(file.size(), static_cast<std::size_t>(2 * bufferBytes));
    // The workers construct their generators at the same time, so either may have drawn either
    // seed; each buffer must be one seed's last pass, and the two must differ.
    const std::string worker0 = file.substr(0, static_cast<std::size_t>(bufferBytes));
    const std::string worker1 = file.substr(static_cast<std::size_t>(bufferBytes));
    EXPECT_TRUE((worker0 == seededFirst && worker1 == seededSecond) ||
                (worker0 == seededSecond && worker1 == seededFirst));
}

}  // namespace
