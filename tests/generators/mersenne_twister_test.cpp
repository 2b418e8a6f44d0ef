#include "generators/mersenne_twister.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "known_answers.h"
#include "support/test_hooks.h"

namespace {

using generators::MersenneTwister;
using Values = std::array<std::uint32_t, 4>;
using Block = std::array<std::uint32_t, MersenneTwister::stateSize>;

// Any generator will do where a test sets the state itself.
class MersenneTwisterTest : public ::testing::Test {
  protected:
    testsupport::TestHooks hooks_;
    const bool seedsFixed_ = (hooks_.fixSeeds({0xDEADBEEF}), true);
    MersenneTwister generator_;
};

struct KnownState {
    std::uint32_t seed;
    std::array<std::uint32_t, 3> firstWords;
};

class MersenneTwisterStateFromSeed : public MersenneTwisterTest,
                                     public ::testing::WithParamInterface<KnownState> {};

TEST_P(MersenneTwisterStateFromSeed, FillsTheBlockFromTheSeedAndStartsAtItsFirstWord) {
    generator_.fillStateFromSeed(GetParam().seed);

    EXPECT_EQ(generator_.index, 0);
    const auto& words = GetParam().firstWords;
    EXPECT_EQ(generator_.state[0], words[0]);
    EXPECT_EQ(generator_.state[1], words[1]);
    EXPECT_EQ(generator_.state[2], words[2]);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MersenneTwisterStateFromSeed,
                         ::testing::Values(KnownState{0, {11577006, 2626523049, 3005207175}},
                                           KnownState{1, {12074901, 2626322183, 3005780489}}),
                         bySeed<KnownState>);

struct KnownValues {
    std::uint32_t seed;
    Values values;
};

class MersenneTwisterKnownAnswers : public ::testing::TestWithParam<KnownValues> {};

// 10000 draws are discarded, 16 regenerations among them: the first value delivered is word 16
// of the 16th regenerated block.
TEST_P(MersenneTwisterKnownAnswers, DeliversTheKnownValuesAfterSetSeed) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0xDEADBEEF});
    MersenneTwister generator;
    generators::AbstractRandomNumberGenerator<std::uint32_t>& interface = generator;

    interface.setSeed(GetParam().seed);
    EXPECT_EQ(generator.index, 16);
    EXPECT_EQ(firstValues<4>(generator), GetParam().values);
}

TEST_P(MersenneTwisterKnownAnswers, DeliversTheSameValuesWhenConstructedFromTheSeed) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({GetParam().seed});
    MersenneTwister generator;

    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 1u);
    EXPECT_EQ(firstValues<4>(generator), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, MersenneTwisterKnownAnswers,
    ::testing::Values(KnownValues{1, {0x6CDC5FB4, 0x5A553526, 0x6B18D6B2, 0xFCB36A4F}},
                      KnownValues{0, {0x19A1A42C, 0x64B26E66, 0x35291E86, 0x87EDB5CE}}),
    bySeed<KnownValues>);

TEST_F(MersenneTwisterTest, EndsSetSeedAtIndexSixteenWhateverTheSeed) {
    for (const std::uint32_t seed : {0x00000002u, 0x9908B0DFu, 0x80000000u, 0xFFFFFFFFu}) {
        generator_.setSeed(seed);
        EXPECT_EQ(generator_.index, 16) << "seed " << seed;
    }
}

// The 624 draws after a fill temper the filled words themselves; the block is regenerated at the
// start of a draw that finds index at 624, and only then.
TEST_F(MersenneTwisterTest, RegeneratesExactlyWhenTheBlockIsUsedUp) {
    generator_.fillStateFromSeed(7);
    const Block filled = generator_.state;
    for (int i = 0; i < MersenneTwister::stateSize; ++i) {
        ASSERT_EQ(generator_.next(), MersenneTwister::temper(filled[i])) << "draw " << i;
    }
    EXPECT_EQ(generator_.index, 624);
    EXPECT_EQ(generator_.state, filled);

    generator_.next();
    EXPECT_EQ(generator_.index, 1);
    const Block regenerated = generator_.state;
    EXPECT_NE(regenerated, filled);

    for (int i = 1; i < MersenneTwister::stateSize; ++i) {
        generator_.next();
    }
    EXPECT_EQ(generator_.index, 624);
    EXPECT_EQ(generator_.state, regenerated);
}

// The published initialisation, which the generator does not use: it lets the generator's
// regeneration and tempering be compared with the standard library's MT19937.
Block publishedInitialisation(std::uint32_t seed) {
    Block block{};
    block[0] = seed;
    for (std::uint32_t i = 1; i < block.size(); ++i) {
        block[i] = 1812433253u * (block[i - 1] ^ (block[i - 1] >> 30)) + i;
    }
    return block;
}

// Over many blocks, so that every part of the regeneration (the words before 227, those up to
// 622 and the last) has fed later values. The 10000th value of the default-seeded MT19937 is
// 4123659995.
TEST_F(MersenneTwisterTest, RegeneratesAndTempersAsThePublishedMt19937) {
    generator_.state = publishedInitialisation(std::mt19937::default_seed);
    generator_.index = MersenneTwister::stateSize;
    std::mt19937 published;

    std::uint32_t value = 0;
    for (int i = 1; i <= 10000; ++i) {
        value = generator_.next();
        ASSERT_EQ(value, published()) << "value " << i;
    }
    EXPECT_EQ(value, 4123659995u);
}

}  // namespace
