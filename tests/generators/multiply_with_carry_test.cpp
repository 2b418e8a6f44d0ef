#include "generators/multiply_with_carry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "known_answers.h"
#include "support/test_hooks.h"

namespace {

using generators::MultiplyWithCarry;
using Values = std::array<std::uint32_t, 4>;

struct KnownState {
    std::uint32_t seed;
    MultiplyWithCarry::Words words;
};

class MultiplyWithCarryStateFromSeed : public ::testing::TestWithParam<KnownState> {};

TEST_P(MultiplyWithCarryStateFromSeed, ContinuesEachWordFromTheOneBefore) {
    EXPECT_EQ(MultiplyWithCarry::stateFromSeed(GetParam().seed), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, MultiplyWithCarryStateFromSeed,
    ::testing::Values(KnownState{0, {0xFFFFFFFF, 0xFE3717EA, 0x61010631, 0xE9F9EA04, 0x84B3D253}},
                      KnownState{MultiplyWithCarry::fixedSeed,
                                 {0x7B389A4A, 0x3B47B811, 0xB9F98164, 0xD8DA3D33, 0x94353D2E}}),
    bySeed<KnownState>);

struct KnownValues {
    std::uint32_t seed;
    Values values;
};

class MultiplyWithCarryKnownAnswers : public ::testing::TestWithParam<KnownValues> {};

// After the state is set from the seed, 19 values are discarded: the first value delivered is the
// recurrence's 20th.
TEST_P(MultiplyWithCarryKnownAnswers, DeliversTheKnownValuesAfterSetSeed) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x0BADF00D});
    MultiplyWithCarry generator;
    generators::AbstractRandomNumberGenerator<std::uint32_t>& interface = generator;

    interface.setSeed(GetParam().seed);
    EXPECT_EQ(firstValues<4>(generator), GetParam().values);
}

// The construction's first seeding, from the fixed seed, leaves no trace: a generator built from
// a seed delivers what setSeed with that seed gives.
TEST_P(MultiplyWithCarryKnownAnswers, DeliversTheSameValuesWhenConstructedFromTheSeed) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({GetParam().seed});
    MultiplyWithCarry generator;

    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 1u);
    EXPECT_EQ(firstValues<4>(generator), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, MultiplyWithCarryKnownAnswers,
    ::testing::Values(KnownValues{0, {0x562C640B, 0x959407E5, 0x56592FBA, 0xCBADCE5D}},
                      KnownValues{1, {0xDAE16382, 0x7F073001, 0x9619EEEA, 0x2BB2C748}}),
    bySeed<KnownValues>);

// Every word, the carry included, comes from the seed alone, whatever the generator held before.
TEST(MultiplyWithCarry, SetSeedReplacesTheWholeState) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x12345678, 0x9ABCDEF0});
    MultiplyWithCarry fromSource;
    MultiplyWithCarry reseeded;
    reseeded.next();

    reseeded.setSeed(0x12345678);
    EXPECT_EQ(reseeded.x, fromSource.x);
}

// The step adds the sum up in its own order; the sum must stay the one the recurrence defines, in
// full 64 bits, also where it is largest: every word and the carry at 0xFFFFFFFF.
TEST(MultiplyWithCarry, EachStepIsTheSumAsTheRecurrenceWritesIt) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x0BADF00D});
    for (const MultiplyWithCarry::Words start :
         {MultiplyWithCarry::Words{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
          MultiplyWithCarry::Words{0, 0, 0, 0xFFFFFFFF, 0},
          MultiplyWithCarry::stateFromSeed(0x12345678)}) {
        MultiplyWithCarry generator;
        generator.x = start;
        MultiplyWithCarry::Words words = start;
        for (int step = 0; step < 100000; ++step) {
            const std::uint64_t sum = 2111111111ull * words[3] + 1492ull * words[2] +
                                      1776ull * words[1] + 5115ull * words[0] + words[4];
            words = {static_cast<std::uint32_t>(sum), words[0], words[1], words[2],
                     static_cast<std::uint32_t>(sum >> 32)};
            ASSERT_EQ(generator.next(), words[0]) << "step " << step;
        }
        EXPECT_EQ(generator.x, words);
    }
}

}  // namespace
