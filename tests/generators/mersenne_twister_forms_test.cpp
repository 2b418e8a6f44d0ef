// The scalar, SSE2 and AVX2 forms of the Mersenne Twister's block work give the same values as
// the algorithm written the plain way, value by value and a range at a time, through the cache
// and past it.
#include "generators/mersenne_twister_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/mersenne_twister.h"
#include "known_answers.h"
#include "support/test_hooks.h"
#include "vector_forms.h"

namespace {

using generators::MersenneTwister;
using generators::Stores;
using generators::VectorForm;
using Block = std::array<std::uint32_t, MersenneTwister::stateSize>;

// The worker's fill pass hands the whole buffer to fillValues only where the generator has it.
static_assert(generators::FillsInBulk<MersenneTwister>);

// MT19937 as it is usually written: one loop taken modulo 624 and the two-entry table for odd
// words. The oracle for every form.
struct PlainTwister {
    Block state;
    int index;

    std::uint32_t next() {
        if (index == 624) {
            constexpr std::array<std::uint32_t, 2> matrixFor{0, 0x9908B0DF};
            for (int i = 0; i < 624; ++i) {
                const std::uint32_t y =
                    (state[i] & 0x80000000u) | (state[(i + 1) % 624] & 0x7FFFFFFFu);
                state[i] = state[(i + 397) % 624] ^ (y >> 1) ^ matrixFor[y & 1u];
            }
            index = 0;
        }
        std::uint32_t y = state[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }
};

// A generator at a filled block, whatever seed its construction drew.
MersenneTwister filledGenerator(std::uint32_t seed) {
    MersenneTwister generator;
    generator.fillStateFromSeed(seed);
    return generator;
}

// Stores the next `count` values of `generator` in `values`, drawn in `form` with `stores`.
void drawInForm(VectorForm form, MersenneTwister& generator, std::uint32_t* values,
                std::int64_t count, Stores stores = Stores::cached) {
    generator.index = generators::twister::draw(form, stores, generator.state.data(),
                                                generator.index, values, count);
}

// Each case in one form, with seeds that do not depend on the machine.
class MersenneTwisterForm : public testsupport::InOneForm<VectorForm> {
  protected:
    void SetUp() override {
        hooks_.fixSeeds({0xDEADBEEF});
        requireForm(GetParam());
    }

    testsupport::TestHooks hooks_;
};

INSTANTIATE_FORM_SUITE(MersenneTwisterForm, testsupport::everyForm(), testsupport::formCaseName);

// Chained over many blocks, so that a wrong word anywhere in one block spreads into the next.
TEST_P(MersenneTwisterForm, RegeneratesAsThePlainLoopOverManyBlocks) {
    MersenneTwister generator = filledGenerator(0x12345678);
    PlainTwister plain{generator.state, 624};
    for (int block = 0; block < 40; ++block) {
        generators::twister::regenerate(form(), generator.state.data());
        plain.index = 624;
        plain.next();
        ASSERT_EQ(generator.state, plain.state) << "block " << block;
    }
}

struct RangeCase {
    const char* name;
    std::int64_t count;
};

using FormAndRange = std::tuple<VectorForm, RangeCase>;

class MersenneTwisterRange : public testsupport::InOneForm<FormAndRange> {
  protected:
    void SetUp() override {
        hooks_.fixSeeds({0xDEADBEEF});
        requireForm(std::get<0>(GetParam()));
    }

    testsupport::TestHooks hooks_;
};

// From every index of the block, the used-up 624 included, through the cache and past it: the
// range receives the plain values in order, nothing beyond it is written, and the generator goes
// on from where the values left it.
TEST_P(MersenneTwisterRange, StoresWhatValueByValueDrawsWouldFromEveryIndexOfTheBlock) {
    const std::int64_t count = std::get<1>(GetParam()).count;
    constexpr std::uint32_t untouched = 0xA5A5A5A5;
    std::vector<std::uint32_t> values(static_cast<std::size_t>(count) + 8, untouched);

    for (const Stores stores : {Stores::cached, Stores::streaming}) {
        for (int start = 0; start <= MersenneTwister::stateSize; ++start) {
            MersenneTwister generator = filledGenerator(static_cast<std::uint32_t>(start));
            generator.index = start;
            PlainTwister plain{generator.state, start};

            drawInForm(form(), generator, values.data(), count, stores);
            for (std::int64_t i = 0; i < count; ++i) {
                ASSERT_EQ(values[i], plain.next()) << "start " << start << ", value " << i;
            }
            for (std::size_t i = static_cast<std::size_t>(count); i < values.size(); ++i) {
                ASSERT_EQ(values[i], untouched) << "start " << start << ", beyond the range";
            }
            ASSERT_EQ(generator.index, plain.index) << "start " << start;
            ASSERT_EQ(generator.next(), plain.next())
                << "start " << start << ", next after the range";
        }
    }
}

INSTANTIATE_FORM_SUITE(
    MersenneTwisterRange,
    ::testing::Combine(testsupport::everyForm(),
                       ::testing::Values(RangeCase{"Empty", 0}, RangeCase{"One", 1},
                                         RangeCase{"BelowOneSse2Group", 3},
                                         RangeCase{"OneAvx2GroupAndLeftOvers", 13},
                                         RangeCase{"OneBlock", 624},
                                         RangeCase{"SeveralBlocksAndSome", 3 * 624 + 11})),
    [](const ::testing::TestParamInfo<FormAndRange>& info) {
        return testsupport::formName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

// Streaming stores need an address aligned to a register: the words before it go one by one, in
// every stretch of the block, from every offset to a 32-byte alignment.
TEST_P(MersenneTwisterForm, StreamsWhatValueByValueDrawsWouldFromEveryOffsetToAnAlignedAddress) {
    constexpr std::int64_t count = 3 * 624 + 11;
    for (const int start : {0, 101, 624}) {
        for (std::int64_t offset = 0; offset < 8; ++offset) {
            MersenneTwister generator = filledGenerator(0xC0FFEE);
            generator.index = start;
            PlainTwister plain{generator.state, start};
            constexpr std::uint32_t untouched = 0xA5A5A5A5;
            std::vector<std::uint32_t> values(static_cast<std::size_t>(offset + count) + 8,
                                              untouched);
            drawInForm(form(), generator, values.data() + offset, count, Stores::streaming);
            for (std::int64_t i = 0; i < offset; ++i) {
                ASSERT_EQ(values[static_cast<std::size_t>(i)], untouched) << "before the range";
            }
            for (std::int64_t i = 0; i < count; ++i) {
                ASSERT_EQ(values[static_cast<std::size_t>(offset + i)], plain.next())
                    << "start " << start << ", offset " << offset << ", value " << i;
            }
            for (std::size_t i = static_cast<std::size_t>(offset + count); i < values.size(); ++i) {
                ASSERT_EQ(values[i], untouched) << "beyond the range";
            }
            ASSERT_EQ(generator.index, plain.index) << "start " << start;
        }
    }
}

// The published initialisation, which the generator does not use: it lets the forms be compared
// with the standard library's MT19937. The 10000th value of the default-seeded MT19937 is
// 4123659995.
TEST_P(MersenneTwisterForm, AgreesWithStdMt19937ValueByValueAndInRanges) {
    Block published{};
    published[0] = std::mt19937::default_seed;
    for (std::uint32_t i = 1; i < published.size(); ++i) {
        published[i] = 1812433253u * (published[i - 1] ^ (published[i - 1] >> 30)) + i;
    }
    MersenneTwister byValue = filledGenerator(0);
    byValue.state = published;
    byValue.index = MersenneTwister::stateSize;
    MersenneTwister byRange = byValue;
    std::mt19937 standard;

    // Ranges of uneven lengths, so that they start and end at ever other places in the block.
    std::vector<std::uint32_t> values(10000);
    for (std::int64_t done = 0, length = 1; done < 10000; done += length, length += 97) {
        length = std::min<std::int64_t>(length, 10000 - done);
        drawInForm(form(), byRange, values.data() + done, length);
    }
    for (int i = 0; i < 10000; ++i) {
        const std::uint32_t expected = standard();
        std::uint32_t single = 0;
        drawInForm(form(), byValue, &single, 1);
        ASSERT_EQ(single, expected) << "value " << i + 1;
        ASSERT_EQ(values[i], expected) << "value " << i + 1 << " of the ranges";
    }
    EXPECT_EQ(values.back(), 4123659995u);
}

struct KnownValues {
    std::uint32_t seed;
    std::array<std::uint32_t, 4> values;
};

// The seeding's fill, the 10000 discarded values and the first four delivered, all drawn in the
// form: the regenerations of the form lie behind the known answers. Value by value and as ranges.
TEST_P(MersenneTwisterForm, DeliversTheKnownAnswers) {
    for (const KnownValues& known :
         {KnownValues{1, {0x6CDC5FB4, 0x5A553526, 0x6B18D6B2, 0xFCB36A4F}},
          KnownValues{0, {0x19A1A42C, 0x64B26E66, 0x35291E86, 0x87EDB5CE}}}) {
        MersenneTwister byValue = filledGenerator(known.seed);
        MersenneTwister byRange = byValue;
        std::array<std::uint32_t, 4> singles{};
        for (int i = 0; i < MersenneTwister::discardedDraws; ++i) {
            drawInForm(form(), byValue, singles.data(), 1);
        }
        for (std::uint32_t& value : singles) {
            drawInForm(form(), byValue, &value, 1);
        }
        std::vector<std::uint32_t> range(MersenneTwister::discardedDraws + 4);
        drawInForm(form(), byRange, range.data(), static_cast<std::int64_t>(range.size()));

        EXPECT_EQ(singles, known.values) << "seed " << known.seed;
        EXPECT_TRUE(std::equal(known.values.begin(), known.values.end(), range.end() - 4))
            << "seed " << known.seed << ", as a range";
    }
}

}  // namespace
