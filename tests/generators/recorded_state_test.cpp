// The recorded states of the generators: a generator restored from another's words goes on with
// exactly the other's values, by single draws and by fills, and words that no state could have
// given are refused.
#include "generators/recorded_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/xoshiro256.h"
#include "support/case_names.h"
#include "support/test_hooks.h"

namespace {

using testsupport::PrintTo;

template <typename G>
class RecordedState : public ::testing::Test {
  protected:
    testsupport::TestHooks hooks_;
};

using Recorded =
    ::testing::Types<generators::MultiplyWithCarry, generators::MultiplicativeCongruential<1>,
                     generators::MersenneTwister, generators::Xoshiro256StarStar,
                     generators::Pcg64>;
TYPED_TEST_SUITE(RecordedState, Recorded);

// The next values of `generator`: some single draws, then a fill of an odd length (by fillValues
// where the generator has it), so that the lanes and the blocks of the fills are crossed as well.
template <typename G>
std::vector<typename G::ValueType> nextValuesOf(G& generator) {
    std::vector<typename G::ValueType> values;
    for (int i = 0; i < 700; ++i) {
        values.push_back(generator.next());
    }
    std::vector<typename G::ValueType> filled(4099);
    if constexpr (generators::FillsInBulk<G>) {
        generator.fillValues(filled.data(), static_cast<std::int64_t>(filled.size()));
    } else {
        for (auto& value : filled) {
            generator.get(value);
        }
    }
    values.insert(values.end(), filled.begin(), filled.end());
    return values;
}

TYPED_TEST(RecordedState, ARestoredGeneratorGoesOnWithTheRecordedStream) {
    using G = TypeParam;
    static_assert(generators::RecordsItsState<G>);
    this->hooks_.fixSeeds({0x5EED1234, 0x0BADCAFE});
    G recorded;
    // Somewhere inside the stream, not right after seeding: a Mersenne Twister block part used.
    for (int i = 0; i < 1000; ++i) {
        recorded.next();
    }
    const std::vector<std::uint64_t> words = recorded.stateWords();
    ASSERT_EQ(words.size(), G::stateWordCount);

    G restored;  // seeded from the other seed, so that it starts elsewhere
    ASSERT_TRUE(restored.restoreStateWords(words));
    EXPECT_EQ(restored.stateWords(), words);
    EXPECT_EQ(nextValuesOf(restored), nextValuesOf(recorded));
}

TYPED_TEST(RecordedState, WordsOfAnotherCountAreRefusedAndChangeNothing) {
    using G = TypeParam;
    this->hooks_.fixSeeds({0x5EED1234});
    G generator;
    const std::vector<std::uint64_t> before = generator.stateWords();
    std::vector<std::uint64_t> tooMany = before;
    tooMany.push_back(1);
    const std::vector<std::uint64_t> tooFew(before.begin(), before.end() - 1);
    EXPECT_FALSE(generator.restoreStateWords(tooMany));
    EXPECT_FALSE(generator.restoreStateWords(tooFew));
    EXPECT_FALSE(generator.restoreStateWords({}));
    EXPECT_EQ(generator.stateWords(), before);
}

// Words that no state of the generator could hold: a word wider than its field, a congruential
// state beyond the modulus, a Mersenne Twister index beyond its block, an even PCG increment.
// Each is refused and leaves the generator's state as it was.
struct ImpossibleWords {
    const char* name;
    std::vector<std::uint64_t> (*make)();
    bool (*refusedAndUnchanged)(const std::vector<std::uint64_t>& words);
};

template <typename G>
bool refusedAndUnchanged(const std::vector<std::uint64_t>& words) {
    G generator;
    const std::vector<std::uint64_t> before = generator.stateWords();
    return !generator.restoreStateWords(words) && generator.stateWords() == before;
}

std::vector<std::uint64_t> marsagliaWordOf33Bits() {
    return {1, 2, 3, 4, std::uint64_t{1} << 32};
}
std::vector<std::uint64_t> congruentialStateAtTheModulus() {
    return {std::uint64_t{1} << 31};
}
std::vector<std::uint64_t> twisterIndexBeyondItsBlock() {
    std::vector<std::uint64_t> words(generators::MersenneTwister::stateWordCount, 7);
    words.back() = generators::MersenneTwister::stateSize + 1;
    return words;
}
std::vector<std::uint64_t> twisterWordOf33Bits() {
    std::vector<std::uint64_t> words(generators::MersenneTwister::stateWordCount, 7);
    words[100] = std::uint64_t{1} << 32;
    words.back() = 0;
    return words;
}
std::vector<std::uint64_t> pcgEvenIncrement() {
    return {1, 2, 3, 4};
}

class ImpossibleState : public ::testing::TestWithParam<ImpossibleWords> {
  protected:
    testsupport::TestHooks hooks_;
};

TEST_P(ImpossibleState, IsRefusedAndChangesNothing) {
    hooks_.fixSeeds({0x5EED1234});
    EXPECT_TRUE(GetParam().refusedAndUnchanged(GetParam().make()));
}

INSTANTIATE_TEST_SUITE_P(
    Words, ImpossibleState,
    ::testing::Values(ImpossibleWords{"MarsagliaWordOf33Bits", &marsagliaWordOf33Bits,
                                      &refusedAndUnchanged<generators::MultiplyWithCarry>},
                      ImpossibleWords{
                          "CongruentialStateAtTheModulus", &congruentialStateAtTheModulus,
                          &refusedAndUnchanged<generators::MultiplicativeCongruential<1>>},
                      ImpossibleWords{"TwisterIndexBeyondItsBlock", &twisterIndexBeyondItsBlock,
                                      &refusedAndUnchanged<generators::MersenneTwister>},
                      ImpossibleWords{"TwisterWordOf33Bits", &twisterWordOf33Bits,
                                      &refusedAndUnchanged<generators::MersenneTwister>},
                      ImpossibleWords{"PcgEvenIncrement", &pcgEvenIncrement,
                                      &refusedAndUnchanged<generators::Pcg64>}),
    testsupport::caseName);

// The largest words that a state may hold are taken as they are: every Marsaglia word and every
// xoshiro word at its width's largest value, the congruential state just below its modulus, the
// Mersenne Twister's index at the used-up block, the PCG's words all ones (an odd increment).
struct UpperBound {
    const char* name;
    std::vector<std::uint64_t> words;
    bool (*acceptedAsGiven)(const std::vector<std::uint64_t>& words);
};

template <typename G>
bool acceptedAsGiven(const std::vector<std::uint64_t>& words) {
    G generator;
    return generator.restoreStateWords(words) && generator.stateWords() == words;
}

std::vector<std::uint64_t> twisterAtTheEndOfItsBlock() {
    std::vector<std::uint64_t> words(generators::MersenneTwister::stateWordCount, 0xFFFFFFFF);
    words.back() = generators::MersenneTwister::stateSize;
    return words;
}

class StateAtItsUpperBound : public ::testing::TestWithParam<UpperBound> {
  protected:
    testsupport::TestHooks hooks_;
};

TEST_P(StateAtItsUpperBound, IsAccepted) {
    hooks_.fixSeeds({0x5EED1234});
    EXPECT_TRUE(GetParam().acceptedAsGiven(GetParam().words));
}

INSTANTIATE_TEST_SUITE_P(
    Words, StateAtItsUpperBound,
    ::testing::Values(UpperBound{"MarsagliaWordsAllOnes",
                                 {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                                 &acceptedAsGiven<generators::MultiplyWithCarry>},
                      UpperBound{"XoshiroWordsAllOnes",
                                 {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX},
                                 &acceptedAsGiven<generators::Xoshiro256StarStar>},
                      UpperBound{"CongruentialStateBelowTheModulus",
                                 {(std::uint64_t{1} << 31) - 1},
                                 &acceptedAsGiven<generators::MultiplicativeCongruential<1>>},
                      UpperBound{"TwisterIndexAtTheEndOfItsBlock", twisterAtTheEndOfItsBlock(),
                                 &acceptedAsGiven<generators::MersenneTwister>},
                      UpperBound{"PcgWordsAllOnes",
                                 {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX},
                                 &acceptedAsGiven<generators::Pcg64>}),
    testsupport::caseName);

// A Mersenne Twister restored at the end of its block goes on as one that drew to the end of it:
// it regenerates the block before its next value.
TEST(RecordedTwister, RestoredAtTheEndOfItsBlockContinuesAsOneThatDrewToIt) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x5EED1234, 0x0BADCAFE});
    generators::MersenneTwister drawn;
    while (drawn.index != generators::MersenneTwister::stateSize) {
        drawn.next();
    }
    const std::vector<std::uint64_t> words = drawn.stateWords();
    generators::MersenneTwister restored;
    ASSERT_TRUE(restored.restoreStateWords(words));
    EXPECT_EQ(nextValuesOf(restored), nextValuesOf(drawn));
}

}  // namespace
