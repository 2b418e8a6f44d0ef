/*
 * Checks a generator that delivers bytes from a larger state: how it takes its seed, which bytes
 * follow, and that bulk fills and single draws advance one sequence. Each test fixes the seed
 * source before constructing a generator, because construction draws the seed. Expected bytes are
 * either written out or taken from a second generator that is only stepped singly.
 */
#include "generators/multiplicative_congruential.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "generators/bulk_fill.h"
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
    // The constant's low byte is zero, so the OR puts the seed there unchanged: 255 gives
    // 0xA5C3E7FF, and the state must be 255.
    hooks.fixSeeds({0xA5C3E700u | known.seed});
    Congruential generator;

    EXPECT_EQ(testsupport::TestHooks::fixedSeedsDrawn(), 1u);
    EXPECT_EQ(generator.state, known.seed);
    EXPECT_EQ(firstValues<8>(generator), known.bytes);
}

// The rows for 1 and 2 check each other: each byte doubles modulo 256, plus a possible carry from
// lower state bits, as in 2 * 199 = 398 -> 142 and 2 * 244 + 1 = 489 -> 233.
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

// A worker's fill pass hands the buffer to fillValues. Fills of lengths that end inside the lanes'
// groups and between them, mixed with single draws, give the sequence of single draws alone.
TEST(Congruential, FillsAndSingleDrawsContinueOneSequence) {
    static_assert(generators::FillsInBulk<Congruential>);
    testsupport::TestHooks hooks;
    hooks.fixSeeds({7});
    Congruential mixed;
    Congruential single;

    std::vector<std::uint8_t> delivered;
    // The length 0 must write nothing and leave the state alone, so the five draws before it and
    // the five after it are neighbours in the sequence.
    for (const int length : {1000, 3, 64, 127, 0, 65536 + 11}) {
        std::vector<std::uint8_t> filled(static_cast<std::size_t>(length));
        mixed.fillValues(filled.data(), length);
        delivered.insert(delivered.end(), filled.begin(), filled.end());
        for (int i = 0; i < 5; ++i) {
            delivered.push_back(mixed.next());
        }
    }
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        ASSERT_EQ(delivered[i], single.next()) << "byte " << i;
    }
    // A byte cannot show the whole state, so equal bytes alone would not prove that both
    // generators stand at the same place.
    EXPECT_EQ(mixed.state, single.state);
}

}  // namespace
