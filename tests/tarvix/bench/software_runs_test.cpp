#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "support/child.h"
#include "support/expected_runs.h"
#include "support/process.h"
#include "support/run_on_its_own.h"
#include "support/test_hooks.h"
#include "tarvix/plan/run_table.h"

namespace {

constexpr std::int64_t bufferBytes = std::int64_t{1} << 20;
constexpr std::int32_t passes = 2;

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

// A run of the program's table, found by its label, and the generator its buffers must come from.
struct SoftwareCase {
    const char* label;
    std::string (*lastPass)(std::uint32_t seed);
};
void PrintTo(const SoftwareCase& c, std::ostream* out) {
    *out << c.label;
}

const tarvix::RunRow& rowLabelled(const std::string& label) {
    for (const tarvix::RunRow& row : tarvix::runTable()) {
        if (row.label == label) {
            return row;
        }
    }
    throw std::logic_error("no run labelled " + label);
}

std::string expectedFileOf(const std::string& label) {
    for (const testsupport::ExpectedRun& run : testsupport::allExpectedRuns()) {
        if (run.label == label) {
            return run.fileName;
        }
    }
    throw std::logic_error("no expected run labelled " + label);
}

class SoftwareRun : public ::testing::TestWithParam<SoftwareCase> {};

// Two workers, two seeds whose low bytes differ too (the congruential generator sees only those).
TEST_P(SoftwareRun, WritesTheLastPassOfEachWorkerUnderItsLabel) {
    const std::string label = GetParam().label;
    const std::vector<std::uint32_t> workerSeeds{0x5EED0011, 0x5EED0022};
    const std::string seededFirst = GetParam().lastPass(workerSeeds[0]);
    const std::string seededSecond = GetParam().lastPass(workerSeeds[1]);
    ASSERT_NE(seededFirst, seededSecond);

    testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks;
    hooks.fixSeeds(workerSeeds);
    hooks.shortenWarmUp();
    const tarvix::RunRow& row = rowLabelled(label);
    const testsupport::ProcessResult result = testsupport::runInChild([&] {
        std::filesystem::current_path(directory.path());
        tarvix::RunSettings run;
        run.bufferSize = bufferBytes;
        run.iterations = passes;
        testsupport::runOnItsOwn(row, 2, run);
    });

    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string labelPart = "  " + label + " ";
    EXPECT_EQ(testsupport::asShownOnConsole(result.standardOutput).substr(0, labelPart.size()),
              labelPart);
    const std::string file = testsupport::readFile(directory.path() / expectedFileOf(label));
    ASSERT_EQ(file.size(), static_cast<std::size_t>(2 * bufferBytes));
    // The workers construct their generators at the same time, so either may have drawn either
    // seed; each buffer must be one seed's last pass, and the two must differ.
    const std::string worker0 = file.substr(0, static_cast<std::size_t>(bufferBytes));
    const std::string worker1 = file.substr(static_cast<std::size_t>(bufferBytes));
    EXPECT_TRUE((worker0 == seededFirst && worker1 == seededSecond) ||
                (worker0 == seededSecond && worker1 == seededFirst));
}

INSTANTIATE_TEST_SUITE_P(
    Generators, SoftwareRun,
    ::testing::Values(SoftwareCase{"Marsaglia", &lastPassOf<generators::MultiplyWithCarry>},
                      SoftwareCase{"MCG", &lastPassOf<generators::MultiplicativeCongruential<1>>},
                      SoftwareCase{"Mersenne-Twister", &lastPassOf<generators::MersenneTwister>}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::erase(name, '-');
        return name;
    });

}  // namespace
