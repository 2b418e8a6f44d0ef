// ent's figures and the whole file's bits on files small enough to work out by hand, the
// distributions behind the verdicts against published values, the shift search, the repeat
// search, the linear complexity and the verdicts' bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "generators/linear_recurrence.h"
#include "tarvix-verify/byte_figures.h"
#include "tarvix-verify/distributions.h"
#include "tarvix-verify/file_statistics.h"
#include "tarvix-verify/linear_complexity.h"
#include "tarvix-verify/shift_search.h"
#include "tarvix-verify/verdict.h"

namespace {

using namespace verify;

ByteFigures byteFiguresOf(const std::vector<std::uint8_t>& bytes) {
    return figuresOf(bytes).bytes;
}

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random()); });
    return bytes;
}

std::vector<std::uint8_t> repeated(const std::vector<std::uint8_t>& period, std::size_t times) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), period.begin(), period.end());
    }
    return bytes;
}

// "ab": pairs (97, 98) and, the last with the first, (98, 97): correlation -1, as ent says; one
// bit per byte; two values once and 254 never, each expected 2/256 times: chi-square 254.
TEST(ByteFigures, TwoBytesAsEntGivesThem) {
    const ByteFigures figures = byteFiguresOf({'a', 'b'});
    EXPECT_EQ(figures.bytes, 2u);
    EXPECT_DOUBLE_EQ(figures.chiSquare, 254.0);
    EXPECT_NEAR(figures.chiSquareExceeded, 0.5059, 0.00005);  // ent: 50.59 percent
    EXPECT_DOUBLE_EQ(figures.mean, 97.5);
    EXPECT_DOUBLE_EQ(figures.entropyBitsPerByte, 1.0);
    ASSERT_TRUE(figures.serialCorrelation);
    EXPECT_DOUBLE_EQ(*figures.serialCorrelation, -1.0);
    EXPECT_EQ(figures.ones, 6u);  // 0x61 and 0x62
}

// "abd": (97, 98), (98, 100), (100, 97): (3 * 29006 - 295^2) / (3 * 29013 - 295^2) = -7/14.
TEST(ByteFigures, TheLastByteIsPairedWithTheFirst) {
    const ByteFigures figures = byteFiguresOf({'a', 'b', 'd'});
    ASSERT_TRUE(figures.serialCorrelation);
    EXPECT_DOUBLE_EQ(*figures.serialCorrelation, -0.5);
    EXPECT_DOUBLE_EQ(figures.entropyBitsPerByte, std::log2(3.0));
    EXPECT_DOUBLE_EQ(figures.chiSquare, 253.0);
}

TEST(ByteFigures, EqualBytesHaveNoCorrelationAndEmptyFilesNoFigures) {
    const ByteFigures zeros = byteFiguresOf(std::vector<std::uint8_t>(100000, 0));
    EXPECT_FALSE(zeros.serialCorrelation);
    EXPECT_DOUBLE_EQ(zeros.chiSquare, 25500000.0);  // ent: 25500000.00
    EXPECT_EQ(zeros.entropyBitsPerByte, 0.0);
    EXPECT_EQ(zeros.chiSquareExceeded, 0.0);

    const ByteFigures empty = byteFiguresOf({});
    EXPECT_EQ(empty.bytes, 0u);
    EXPECT_TRUE(std::isnan(empty.chiSquare));
    EXPECT_TRUE(std::isnan(empty.mean));
    EXPECT_TRUE(std::isnan(empty.onesDeviations));
    EXPECT_FALSE(empty.serialCorrelation);
}

// Every value equally often: chi-square 0, which random bytes exceed always, and the mean and
// the bits exactly where random bytes have them on average.
TEST(ByteFigures, EveryValueEquallyOftenGivesChiSquareZero) {
    std::vector<std::uint8_t> period;
    for (int value = 0; value < 256; ++value) {
        period.push_back(static_cast<std::uint8_t>(value));
    }
    const ByteFigures figures = byteFiguresOf(repeated(period, 1000));
    EXPECT_EQ(figures.chiSquare, 0.0);
    EXPECT_EQ(figures.chiSquareExceeded, 1.0);
    EXPECT_DOUBLE_EQ(figures.entropyBitsPerByte, 8.0);
    EXPECT_DOUBLE_EQ(figures.mean, 127.5);
    EXPECT_EQ(figures.ones, 4u * 256000);
    EXPECT_EQ(figures.onesDeviations, 0.0);
    EXPECT_EQ(figures.meanDeviations, 0.0);
}

// The bits' and the mean's distances from chance in their standard deviations: 4 n ones with the
// variance 2 n, the mean 127.5 with the variance 5461.25 / n.
TEST(ByteFigures, TheOnesAndTheMeanInStandardDeviations) {
    const std::size_t n = 1 << 16;
    std::vector<std::uint8_t> bytes(n, 0x0F);  // 4 ones each
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    const ByteFigures figures = byteFiguresOf(bytes);
    EXPECT_EQ(figures.ones, 4 * n + 8);
    EXPECT_DOUBLE_EQ(figures.onesDeviations, 8 / std::sqrt(2.0 * n));
    EXPECT_NEAR(figures.meanDeviations,
                (figures.mean - 127.5) / std::sqrt(5461.25 / static_cast<double>(n)), 1e-12);
    EXPECT_LT(figures.meanDeviations, -100);
}

// Against scipy.stats (chi2.sf, chi2.cdf, binom.sf, norm.sf).
TEST(Distributions, TailsAgreeWithPublishedValues) {
    EXPECT_NEAR(chiSquareTails(255, 255).upper, 0.48822252177040637, 1e-12);
    EXPECT_NEAR(chiSquareTails(160, 255).lower / 6.069014079761723e-07, 1, 1e-9);
    EXPECT_NEAR(chiSquareTails(380, 255).upper / 6.072546092478303e-07, 1, 1e-9);
    EXPECT_NEAR(chiSquareTails(1000, 255).upper / 9.37847734365788e-89, 1, 1e-9);
    EXPECT_EQ(chiSquareTails(0, 255).upper, 1.0);

    EXPECT_NEAR(binomialAtLeast(7, 419, 0.000793) / 6.341446125520154e-08, 1, 1e-9);
    EXPECT_NEAR(binomialAtLeast(433, 429496, 0.000793) / 8.385696446331756e-07, 1, 1e-8);
    EXPECT_NEAR(binomialAtLeast(1, 838, 0.000793), 0.4856223867421794, 1e-12);
    EXPECT_NEAR(binomialAtLeast(300, 429496, 0.000793), 0.988253951246425, 1e-10);
    EXPECT_EQ(binomialAtLeast(0, 10, 0.5), 1.0);
    EXPECT_EQ(binomialAtLeast(11, 10, 0.5), 0.0);

    EXPECT_NEAR(normalBeyond(correlationBound), beyondChance, 1e-11);
}

// The nearest earlier place of a word, at every distance from 1 to 4096, the edges of the 16
// places compared at a time among them; none beyond.
TEST(ShiftSearch, FindsTheNearestEarlierPlaceOfAWordAtAnyShift) {
    const std::vector<std::uint8_t> noise = randomBytes(3 * 4096, 7);
    for (const std::uint64_t shift : {1, 7, 8, 15, 16, 17, 31, 1000, 4095, 4096, 4097}) {
        std::vector<std::uint8_t> bytes = noise;
        const std::size_t at = 2 * 4096 + 3;
        // The word's bytes as those `shift` before them, one by one: a shift below 8 repeats
        // the word's own first bytes.
        for (std::size_t i = at; i < at + 8; ++i) {
            bytes[i] = bytes[i - shift];
        }
        const std::uint64_t found = ShiftSearch::smallestShift(bytes.data() + at, at);
        EXPECT_EQ(found, shift <= ShiftSearch::longestShift ? shift : 0) << shift;
    }
    // Near the file's start, only what lies before the word.
    std::vector<std::uint8_t> start = noise;
    std::copy_n(start.begin() + 5, 8, start.begin() + 20);
    EXPECT_EQ(ShiftSearch::smallestShift(start.data() + 20, 20), 15u);
    EXPECT_EQ(ShiftSearch::smallestShift(start.data() + 20, 14), 0u);
}

// The bars of a period: at least half of the samples compared at a shift recur there, of at least
// 64 compared. The samples lie 4096 bytes apart from the file's start: the first is compared at
// no shift, the others at every shift up to 4096.
TEST(ShiftSearch, HalfOfTheSamplesRecurringIsAPeriodAndSixtyFourComparisonsSuffice) {
    struct Case {
        std::uint64_t samples;
        std::uint64_t recurring;
        bool period;
    };
    for (const Case c : {Case{129, 64, true}, Case{129, 63, false}, Case{65, 64, true},
                         Case{64, 63, false}, Case{65, 32, true}, Case{65, 31, false}}) {
        ShiftSearch search;
        for (std::uint64_t sample = 0; sample < c.samples; ++sample) {
            search.addSample(sample >= 1 && sample <= c.recurring ? 1000 : 0);
        }
        EXPECT_EQ(search.compared(1000), c.samples - 1);
        EXPECT_EQ(search.period(), c.period ? std::optional<std::uint64_t>(1000) : std::nullopt)
            << c.samples << " samples, " << c.recurring << " recurring";
    }
}

TEST(Periods, RandomBytesHaveNoneAndNeitherDoesTheirRepeatSearch) {
    const FileFigures figures = figuresOf(randomBytes(3 << 20, 5));
    EXPECT_FALSE(figures.period);
    EXPECT_TRUE(figures.repeats.empty());
    EXPECT_EQ(figures.anchorsKept, 1.0);
}

// The smallest period at any shift, not only a power of two: short ones by the shift search, long
// ones by the anchors of the repeat search, which then report no repeat of their own.
TEST(Periods, TheSmallestPeriodAtAnyShift) {
    struct Case {
        std::size_t period;
        std::size_t times;
    };
    for (const Case c : {Case{1, 1 << 20}, Case{3, 350000}, Case{1000, 1000}, Case{4096, 200},
                         Case{4097, 200}, Case{65536, 20}, Case{100003, 12}}) {
        const std::vector<std::uint8_t> period = randomBytes(c.period, 11);
        const FileFigures figures = figuresOf(repeated(period, c.times));
        EXPECT_EQ(figures.period, c.period) << c.period;
        EXPECT_TRUE(figures.repeats.empty()) << c.period;
        EXPECT_FALSE(judge(figures).passed());
    }
}

// A copy of 4096 bytes, wherever it stands in a file and wherever it came from, shares an anchor
// with its original: its windows are the same, and each holds a candidate but with a chance of
// 1e-7. Each is measured to the byte (and to the few bytes around it that agree by chance).
TEST(Repeats, ACopyOf4KiBIsFoundAtAnyOffset) {
    std::mt19937 random(12);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<std::uint8_t> bytes = randomBytes(2 << 20, 100 + static_cast<unsigned>(trial));
        const std::size_t from = random() % ((1 << 20) - 4096);
        const std::size_t to = (1 << 20) + random() % ((1 << 20) - 4096);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), 4096,
                    bytes.begin() + static_cast<std::ptrdiff_t>(to));
        const FileFigures figures = figuresOf(bytes);
        ASSERT_EQ(figures.repeats.size(), 1u) << from << " to " << to;
        const Repeat& repeat = figures.repeats[0];
        EXPECT_EQ(repeat.offset - repeat.earlier.offset, to - from);
        EXPECT_LE(repeat.offset, to);
        EXPECT_GE(repeat.offset + repeat.bytes, to + 4096);
        EXPECT_LT(repeat.bytes, 4096u + 8);
        EXPECT_FALSE(judge(figures).passed());
    }
}

// Bytes of one value in a row, as many as pass for no random stretch, and then more: neither
// takes the search long, and neither is a repeat that random bytes have.
TEST(Repeats, StretchesOfOneValueAreNoRepeatsOfRandomBytes) {
    std::vector<std::uint8_t> bytes = randomBytes(4 << 20, 13);
    std::fill_n(bytes.begin() + (1 << 20), 1 << 20, 0xA7);
    const FileFigures figures = figuresOf(bytes);
    EXPECT_FALSE(judge(figures).passed());
}

std::vector<std::uint8_t> xorshift32Words(std::size_t words) {
    std::vector<std::uint8_t> bytes(4 * words);
    std::uint32_t x = 2463534242;
    for (std::size_t i = 0; i < words; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::memcpy(bytes.data() + 4 * i, &x, 4);
    }
    return bytes;
}

// Known sequences: none, a single one at the end, an m-sequence of x^3 + x + 1.
TEST(LinearComplexity, TheShortestRecurrenceOfKnownSequences) {
    const auto lengthOf = [](std::initializer_list<int> bits) {
        generators::gf2::Bits packed(1);
        std::size_t i = 0;
        for (const int bit : bits) {
            packed[0] |= std::uint64_t(bit) << i++;
        }
        return generators::gf2::shortestRecurrence(packed, bits.size()).length;
    };
    EXPECT_EQ(lengthOf({0, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(lengthOf({0, 0, 0, 1}), 4u);
    EXPECT_EQ(lengthOf({1, 1, 1, 1, 1, 1}), 1u);
    EXPECT_EQ(lengthOf({1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1}), 3u);
}

// xorshift32's bits have the complexity of its 32-bit state, far below the 4096 of random bits;
// the Mersenne Twister's 19937 lies beyond what a sample of 8192 words shows.
TEST(LinearComplexity, XorshiftIsFarBelowChanceTheTwisterIsNot) {
    const LinearComplexity xorshift = linearComplexityOf(xorshift32Words(8192));
    EXPECT_EQ(xorshift.words, 8192u);
    for (const std::size_t complexity : xorshift.ofBit) {
        EXPECT_EQ(complexity, 32u);
    }
    std::mt19937 twister(5489);
    std::vector<std::uint8_t> bytes(4 * 8192);
    for (std::size_t i = 0; i < 8192; ++i) {
        const std::uint32_t word = twister();
        std::memcpy(bytes.data() + 4 * i, &word, 4);
    }
    const LinearComplexity random = linearComplexityOf(bytes);
    for (const std::size_t complexity : random.ofBit) {
        EXPECT_GE(complexity, lowestRandomComplexity(8192));
        EXPECT_LE(complexity, 4096u + 13);
    }
    EXPECT_EQ(lowestRandomComplexity(8192), 4084u);
}

// The verdicts' bars: block failures by the binomial tail, the chi-square on both sides, the
// correlation, the ones and the mean in standard deviations, the complexity below n/2 - 13.
TEST(Verdict, EachBarLiesWhereRandomBytesExceedItOnceInAMillionFiles) {
    FileFigures figures;
    figures.bytes.bytes = 2 << 20;
    figures.bytes.chiSquare = 255;
    figures.bytes.serialCorrelation = 0;
    figures.blocks.blocks = 838;
    figures.complexity.words = 8192;
    figures.complexity.ofBit.fill(4096);
    EXPECT_TRUE(judge(figures).passed());

    figures.blocks.failedBlocks = 7;  // P = 2.1e-6 for 838 blocks
    EXPECT_FALSE(judge(figures).tooManyFailedBlocks);
    figures.blocks.failedBlocks = 8;  // 1.8e-7
    EXPECT_TRUE(judge(figures).tooManyFailedBlocks);
    figures.blocks.failedBlocks = 0;

    figures.bytes.chiSquare = 376;
    EXPECT_FALSE(judge(figures).tooUneven);
    figures.bytes.chiSquare = 378;
    EXPECT_TRUE(judge(figures).tooUneven);
    figures.bytes.chiSquare = 162;
    EXPECT_FALSE(judge(figures).tooEven);
    figures.bytes.chiSquare = 161;
    EXPECT_TRUE(judge(figures).tooEven);
    figures.bytes.chiSquare = 255;

    const double deviation = 1 / std::sqrt(static_cast<double>(figures.bytes.bytes));
    figures.bytes.serialCorrelation = 4.89 * deviation;
    EXPECT_FALSE(judge(figures).correlated);
    figures.bytes.serialCorrelation = -4.90 * deviation;
    EXPECT_TRUE(judge(figures).correlated);
    figures.bytes.serialCorrelation = 0;

    figures.bytes.onesDeviations = 4.89;
    EXPECT_TRUE(judge(figures).passed());
    figures.bytes.onesDeviations = -4.90;
    EXPECT_TRUE(judge(figures).onesOff);
    figures.bytes.onesDeviations = 0;
    figures.bytes.meanDeviations = -4.89;
    EXPECT_TRUE(judge(figures).passed());
    figures.bytes.meanDeviations = 4.90;
    EXPECT_TRUE(judge(figures).meanOff);
    figures.bytes.meanDeviations = 0;

    figures.complexity.ofBit[17] = 4084;
    EXPECT_TRUE(judge(figures).passed());
    figures.complexity.ofBit[17] = 4083;
    EXPECT_TRUE(judge(figures).complexityTooLow);
    figures.complexity.ofBit[17] = 4096;

    figures.period = 65536;
    EXPECT_FALSE(judge(figures).passed());
    figures.period.reset();
    figures.repeats.push_back({1000, 32, {0, 0}});
    EXPECT_FALSE(judge(figures).passed());
    figures.repeats.clear();

    // A file of exactly the fewest bytes judged is judged; one byte less is not.
    figures.bytes.bytes = fewestBytesJudged;
    figures.bytes.chiSquare = 100000;
    figures.bytes.onesDeviations = 100;
    figures.complexity.words = fewestBytesJudged / 4;
    figures.complexity.ofBit.fill(0);
    StatisticsVerdict judged = judge(figures);
    EXPECT_TRUE(judged.bytesJudged && judged.tooUneven && judged.onesOff);
    EXPECT_TRUE(judged.complexityJudged && judged.complexityTooLow);
    figures.bytes.bytes = fewestBytesJudged - 1;
    figures.complexity.words = fewestBytesJudged / 4 - 1;
    EXPECT_TRUE(judge(figures).passed());
}

}  // namespace
