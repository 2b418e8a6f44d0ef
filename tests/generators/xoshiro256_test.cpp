/*
 * Pins two generators to known numbers: SplitMix64, which turns one 64-bit seed into a run of
 * values, and Xoshiro256StarStar, whose four-word state is filled from such a run. The first two
 * tests check each algorithm by itself, the later ones how a seed becomes a state. The hooks
 * supply the seeds that construction draws, so they are set up before each Xoshiro256StarStar is
 * made.
 */
#include "generators/xoshiro256.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "known_answers.h"
#include "support/test_hooks.h"

namespace {

using generators::SplitMix64;
using generators::Xoshiro256StarStar;

// Vigna's splitmix64.c from the seed 1234567, as published with it.
TEST(SplitMix64, FirstValuesFromTheSeed1234567AreTheReferenceOutputs) {
    SplitMix64 mix{1234567};
    const std::array<std::uint64_t, 5> expected{6457827717110365317u, 3203168211198807973u,
                                                9817491932198370423u, 4593380528125082431u,
                                                16408922859458223821u};
    for (const std::uint64_t value : expected) {
        EXPECT_EQ(mix.next(), value);
    }
}

// The reference xoshiro256starstar.c from the state {1, 2, 3, 4}.
TEST(Xoshiro256StarStar, FromTheState1234ItDeliversTheReferenceOutputs) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0});
    Xoshiro256StarStar generator;
    // Replaces the state that construction made, so the fixed seed has no part in the outputs. The
    // first one comes from the second word: rotl(2 * 5, 7) * 9 = 1280 * 9 = 11520.
    generator.state = {1, 2, 3, 4};
    EXPECT_EQ(firstValues<10>(generator),
              (std::array<std::uint64_t, 10>{11520u, 0u, 1509978240u, 1215971899390074240u,
                                             1216172134540287360u, 607988272756665600u,
                                             16172922978634559625u, 8476171486693032832u,
                                             10595114339597558777u, 2904607092377533576u}));
}

// The seed's high half is the first value drawn; the state is SplitMix64's first four values.
TEST(Xoshiro256StarStar, SeedingJoinsTwoValuesAndSpreadsThemWithSplitMix64) {
    {
        testsupport::TestHooks hooks;
        hooks.fixSeeds({0x00000000, 0x0012D687});  // 1234567
        Xoshiro256StarStar generator;
        EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 2u);
        EXPECT_EQ(generator.state,
                  (Xoshiro256StarStar::State{6457827717110365317u, 3203168211198807973u,
                                             9817491932198370423u, 4593380528125082431u}));
    }
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x0012D687, 0x00000000});
    Xoshiro256StarStar generator;
    // The nonzero half is drawn first here, so the seed is 0x0012D68700000000. The value is
    // widened before the shift because shifting a 32-bit int by 32 is undefined.
    SplitMix64 mix{std::uint64_t{0x0012D687} << 32};
    EXPECT_EQ(generator.state[0], mix.next());
}

// SplitMix64 from 0, as its reference code gives it: the state that setSeed(0) makes.
TEST(Xoshiro256StarStar, SetSeedZeroGivesSplitMix64sFirstValuesFromZero) {
    testsupport::TestHooks hooks;
    // Not 0, so that a setSeed which left the constructed state in place would fail the
    // comparison.
    hooks.fixSeeds({5});
    Xoshiro256StarStar generator;
    generator.setSeed(0);
    EXPECT_EQ(generator.state, (Xoshiro256StarStar::State{0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4,
                                                          0x06C45D188009454F, 0xF88BB8A8724C81EC}));
}

}  // namespace
