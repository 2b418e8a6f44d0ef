#include "generators/multiplicative_congruential.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "known_answers.h"
#include "support/test_hooks.h"

namespace {

using Congruential = generators::MultiplicativeCongruential<1>;
using Bytes = std::array<std::uint8_t, 8>;

struct KnownBytes {
    std::uint8_t seed;
    Bytes bytes;
};

class CongruentialKnownAnswers : public ::testing::TestWithParam<KnownBytes> {};

// The seed source's high bits must not reach the state: only the low byte seeds.
TEST_P(CongruentialKnownAnswers, SeedsFromTheLowByteOfOneDrawAndYieldsTheKnownBytes) {
    const KnownBytes& known = GetParam();
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0xA5C3E700u | known.seed});
    Congruential generator;

    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 1u);
    EXPECT_EQ(generator.state, known.seed);
    EXPECT_EQ(firstValues<8>(generator), known.bytes);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CongruentialKnownAnswers,
                         ::testing::Values(KnownBytes{0, {0, 0, 0, 0, 0, 0, 0, 0}},
                                           KnownBytes{1, {8, 199, 244, 194, 1, 16, 193, 238}},
                                           KnownBytes{2, {16, 142, 233, 133, 3, 32, 131, 220}},
                                           KnownBytes{255, {44, 150, 146, 25, 183, 105, 9, 73}}),
                         bySeed<KnownBytes>);

TEST(Congruential, SetSeedLeavesTheStateAndTheSequenceAlone) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({1});
    Congruential generator;
    generators::AbstractRandomNumberGenerator<std::uint8_t>& interface = generator;

    for (const std::uint8_t ignored : {0, 2, 128, 255}) {
        interface.setSeed(ignored);
        EXPECT_EQ(generator.state, 1u);
    }
    EXPECT_EQ(firstValues<8>(generator), (Bytes{8, 199, 244, 194, 1, 16, 193, 238}));
}

}  // namespace
