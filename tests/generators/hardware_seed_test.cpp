#include "generators/hardware_seed_generators.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "generators/hardware_seed_support.h"
#include "platform/processor.h"
#include "support/case_names.h"
#include "support/test_hooks.h"
#include "support/this_processor.h"

namespace {

using testsupport::PrintTo;

// A made-up Intel processor: the highest leaf that leaf 0 reports, and EBX of leaf 7. Every other
// question gets all ones, as some processors answer a leaf above their highest with another leaf's
// data.
struct SeedCase {
    const char* name;
    std::uint32_t highestLeaf;
    std::uint32_t leaf7Ebx;
    bool reported;
};
class SeedInstructionReport : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedInstructionReport, FollowsLeaf7Bit18WhereLeaf0NamesLeaf7) {
    testsupport::TestHooks hooks;
    hooks.playProcessor({.vendor = testsupport::intelVendor,
                         .highestLeaf = GetParam().highestLeaf,
                         .leaf7Ebx = GetParam().leaf7Ebx,
                         .elsewhere = 0xFFFFFFFF});
    EXPECT_EQ(generators::hardwareSeedReported(), GetParam().reported);
}

constexpr std::uint32_t seedBit = testsupport::hardwareSeedBit;
INSTANTIATE_TEST_SUITE_P(
    Processors, SeedInstructionReport,
    ::testing::Values(SeedCase{"Reported", 7, seedBit, true},
                      SeedCase{"ReportedAmongOtherFeatures", 0x1F, 0xFFFFFFFF, true},
                      SeedCase{"NotReported", 0x1F, ~seedBit, false},
                      SeedCase{"LeafSevenBeyondTheHighestLeaf", 6, seedBit, false}),
    testsupport::caseName);

// The seed instruction's entropy source needs time to refill after a failure.
static_assert(generators::WaitsBeforeRetry<platform::HardwareSeedInstruction>);

// The processor's own seed instruction, where CPUID says the processor has it, whatever its
// vendor. The retries and counts are the hardware generators' and tested with them.
template <typename G>
class RealSeedInstruction : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::processorReportsHardwareSeed()) {
            GTEST_SKIP() << "this processor lacks the seed instruction";
        }
    }
};
using SeedGenerators =
    ::testing::Types<generators::TarvixSeed16, generators::TarvixSeed32, generators::TarvixSeed64>;
TYPED_TEST_SUITE(RealSeedInstruction, SeedGenerators);

TYPED_TEST(RealSeedInstruction, DeliversVaryingValuesAndConsistentCounts) {
    using T = typename TypeParam::ValueType;
    TypeParam generator;
    std::vector<T> values(256);
    for (T& value : values) {
        generator.get(value);
    }
    // The seed instruction runs out of entropy far more often than the random-number one, and
    // its source is shared with every other program: some calls may be exhausted even with the
    // pauses between attempts, each leaving a zero. Every delivered value is the source's, so
    // they differ but for a rare coincidence.
    const std::size_t delivered = values.size() - generator.exceededCount;
    const std::size_t distinct = std::set<T>(values.begin(), values.end()).size();
    EXPECT_GT(delivered, 0u);
    EXPECT_GE(distinct + 8, delivered);
    EXPECT_GE(generator.invalidCount, 11 * generator.exceededCount);
}

}  // namespace
