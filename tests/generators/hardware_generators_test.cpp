#include "generators/hardware_generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <type_traits>
#include <vector>

#include "platform/processor.h"
#include "scripted_instruction.h"
#include "support/case_names.h"
#include "support/test_hooks.h"
#include "support/this_processor.h"

namespace {

using testsupport::delivers;
using testsupport::Execution;
using testsupport::fails;
using testsupport::PrintTo;
using testsupport::repeated;
using testsupport::ScriptedInstruction;
using testsupport::then;

template <typename T>
using Scripted = generators::BasicTarvix<T, ScriptedInstruction>;
using Scripted32 = Scripted<std::uint32_t>;
using Base32 = generators::AbstractRandomNumberGenerator<std::uint32_t>;

// The hardware generators are their base and nothing more.
static_assert(sizeof(generators::Tarvix16) ==
              sizeof(generators::AbstractRandomNumberGenerator<std::uint16_t>));
static_assert(sizeof(generators::Tarvix32) == sizeof(Base32));
static_assert(sizeof(generators::Tarvix64) ==
              sizeof(generators::AbstractRandomNumberGenerator<std::uint64_t>));
static_assert(std::is_base_of_v<Base32, generators::Tarvix32>);

using testsupport::TestHooks;

class ScriptedTarvix : public ::testing::Test {
  protected:
    void SetUp() override {
        hooks_.countSeedsDrawnFromRandS();
        ScriptedInstruction::play({});
    }

    TestHooks hooks_;
};

struct RetryCase {
    const char* name;
    std::vector<Execution> script;
    std::uint32_t value;
    std::int64_t addedInvalid;
    std::int64_t addedExceeded;
};
class RetryingDraw : public ScriptedTarvix, public ::testing::WithParamInterface<RetryCase> {};

// Counters start away from 0, so that an assignment in place of an addition shows; the caller's
// variable starts away from every scripted value, so that a skipped write shows.
TEST_P(RetryingDraw, MakesAtMostElevenAttemptsAndCountsTheFailedOnes) {
    Scripted32 generator;
    generator.invalidCount = 5;
    generator.exceededCount = 3;
    ScriptedInstruction::play(GetParam().script);

    std::uint32_t value = 0xDEADBEEF;
    static_cast<Base32&>(generator).get(value);

    EXPECT_EQ(value, GetParam().value);
    EXPECT_EQ(ScriptedInstruction::executed, GetParam().script.size());
    EXPECT_EQ(generator.invalidCount, 5 + GetParam().addedInvalid);
    EXPECT_EQ(generator.exceededCount, 3 + GetParam().addedExceeded);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RetryingDraw,
    ::testing::Values(
        RetryCase{"FirstAttemptSucceeds", {delivers(0x89ABCDEF)}, 0x89ABCDEF, 0, 0},
        RetryCase{"ThirdAttemptSucceeds", {fails, fails, delivers(0x3333)}, 0x3333, 2, 0},
        RetryCase{"EleventhAttemptSucceeds", then(repeated(fails, 10), delivers(7)), 7, 10, 0},
        RetryCase{"SuccessDeliveringZeroIsNoFailure", {delivers(0)}, 0, 0, 0},
        // The twelfth execution is not scripted: a twelfth attempt fails the test.
        RetryCase{"AllElevenAttemptsFail", repeated(fails, 11), 0, 11, 1}),
    testsupport::caseName);

// An instruction that asks for a wait before each retry: it records, at every wait, the failed
// attempts it was told of and the executions made so far.
struct WaitingInstruction : ScriptedInstruction {
    struct Wait {
        int failedAttempts;
        std::size_t executedBefore;
        bool operator==(const Wait&) const = default;
    };
    static inline std::vector<Wait> waits;

    static void waitBeforeRetry(int failedAttempts) { waits.push_back({failedAttempts, executed}); }
};
static_assert(generators::WaitsBeforeRetry<WaitingInstruction>);
// The random-number instruction retries at once: its measured loop must not wait.
static_assert(!generators::WaitsBeforeRetry<platform::HardwareRandomInstruction>);
static_assert(!generators::WaitsBeforeRetry<ScriptedInstruction>);

// The same attempts and counts as without waiting; a wait after every failure that another
// attempt follows, never after a success or after the last attempt.
TEST_P(RetryingDraw, AnInstructionThatAsksForWaitsGetsOneBeforeEveryRetry) {
    generators::BasicTarvix<std::uint32_t, WaitingInstruction> generator;
    WaitingInstruction::play(GetParam().script);
    WaitingInstruction::waits.clear();

    std::uint32_t value = 0xDEADBEEF;
    generator.get(value);

    EXPECT_EQ(value, GetParam().value);
    EXPECT_EQ(generator.invalidCount, GetParam().addedInvalid);
    EXPECT_EQ(generator.exceededCount, GetParam().addedExceeded);
    std::vector<WaitingInstruction::Wait> expected;
    const int retries = static_cast<int>(GetParam().script.size()) - 1;
    for (int failed = 1; failed <= retries; ++failed) {
        expected.push_back({failed, static_cast<std::size_t>(failed)});
    }
    EXPECT_EQ(WaitingInstruction::waits, expected);
}

TEST_F(ScriptedTarvix, TwoExhaustedCallsInARowCountTwice) {
    Scripted32 generator;
    ScriptedInstruction::play(repeated(fails, 22));
    std::uint32_t value = 1;
    generator.get(value);
    generator.get(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(ScriptedInstruction::executed, 22u);
    EXPECT_EQ(generator.invalidCount, 22);
    EXPECT_EQ(generator.exceededCount, 2);
}

TEST_F(ScriptedTarvix, ExhaustionDoesNotCarryOverIntoTheNextCall) {
    Scripted32 generator;
    ScriptedInstruction::play(then(repeated(fails, 11), delivers(0x55)));
    std::uint32_t first = 1;
    std::uint32_t second = 1;
    generator.get(first);
    generator.get(second);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0x55u);
    EXPECT_EQ(generator.invalidCount, 11);
    EXPECT_EQ(generator.exceededCount, 1);
}

TEST_F(ScriptedTarvix, NextTakesWhatOneExecutionLeavesAndCountsNothing) {
    Scripted32 generator;
    Base32& base = generator;
    ScriptedInstruction::play({fails, delivers(0xFEEDF00D)});
    EXPECT_EQ(base.next(), 0u);
    EXPECT_EQ(base.next(), 0xFEEDF00Du);
    EXPECT_EQ(ScriptedInstruction::executed, 2u);
    EXPECT_EQ(generator.invalidCount, 0);
    EXPECT_EQ(generator.exceededCount, 0);
}

TEST_F(ScriptedTarvix, DrawingOnlyThroughNextAndCallKeepsTheCountersAtZero) {
    Scripted32 generator;
    Base32& base = generator;
    std::vector<Execution> script;
    for (int i = 0; i < 30; ++i) {
        script.push_back(i % 3 == 0 ? delivers(static_cast<std::uint64_t>(i) + 100) : fails);
    }
    ScriptedInstruction::play(script);
    for (std::size_t i = 0; i < script.size(); ++i) {
        const std::uint32_t expected = script[i].carry ? static_cast<std::uint32_t>(i) + 100 : 0;
        EXPECT_EQ(i % 2 == 0 ? base() : base.next(), expected) << "execution " << i + 1;
    }
    EXPECT_EQ(ScriptedInstruction::executed, script.size());
    EXPECT_EQ(generator.invalidCount, 0);
    EXPECT_EQ(generator.exceededCount, 0);
}

TEST_F(ScriptedTarvix, ConstructionDrawsOneSeedAndSeedsChangeNothing) {
    Scripted32 generator;
    EXPECT_EQ(TestHooks::seedsDrawn(), 1);
    EXPECT_EQ(ScriptedInstruction::executed, 0u);
    EXPECT_EQ(generator.invalidCount, 0);
    EXPECT_EQ(generator.exceededCount, 0);

    generator.setSeed(0xFFFFFFFF);
    ScriptedInstruction::play({delivers(42)});
    EXPECT_EQ(generator.next(), 42u);
    EXPECT_EQ(TestHooks::seedsDrawn(), 1);
}

// Each width draws at its own width, one execution per value, through get and through next alike.
template <typename T>
class ScriptedWidths : public ScriptedTarvix {};
using ValueTypes = ::testing::Types<std::uint16_t, std::uint32_t, std::uint64_t>;
TYPED_TEST_SUITE(ScriptedWidths, ValueTypes);

TYPED_TEST(ScriptedWidths, EachValueIsOneExecutionAtTheValueTypesWidth) {
    Scripted<TypeParam> generator;
    constexpr std::uint64_t wide = 0xFEDCBA9876543210;
    ScriptedInstruction::play({delivers(wide), delivers(wide)});
    TypeParam value = 0;
    generator.get(value);
    EXPECT_EQ(value, static_cast<TypeParam>(wide));
    EXPECT_EQ(generator.next(), static_cast<TypeParam>(wide));
    EXPECT_EQ(ScriptedInstruction::executed, 2u);
    EXPECT_EQ(ScriptedInstruction::widths, std::set<std::size_t>{sizeof(TypeParam)});
}

// The processor's own instruction, where CPUID says the processor has it, whatever its vendor.
template <typename G>
class RealInstruction : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::processorReportsHardwareRandom()) {
            GTEST_SKIP() << "this processor lacks the hardware random-number instruction";
        }
    }
};
using RealGenerators =
    ::testing::Types<generators::Tarvix16, generators::Tarvix32, generators::Tarvix64>;
TYPED_TEST_SUITE(RealInstruction, RealGenerators);

TYPED_TEST(RealInstruction, DeliversVaryingValuesAndConsistentCounts) {
    using T = typename TypeParam::ValueType;
    TypeParam generator;
    std::vector<T> values(256);
    for (T& value : values) {
        generator.get(value);
    }
    for (int i = 0; i < 64; ++i) {
        values.push_back(generator.next());
    }
    EXPECT_GT(std::set<T>(values.begin(), values.end()).size(), values.size() / 2);
    // Every exhausted call made 11 failed attempts.
    EXPECT_GE(generator.invalidCount, 11 * generator.exceededCount);
    if constexpr (sizeof(T) == 8) {
        // A 64-bit value is one 64-bit execution: its upper half is random too.
        EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](T v) { return (v >> 32) != 0; }));
    }
}

}  // namespace
