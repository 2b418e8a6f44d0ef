// ent's figures on files small enough to work out by hand, the distributions behind the
// verdicts against published values, the search for repetitions and the verdicts' bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tarvix-verify/byte_figures.h"
#include "tarvix-verify/distributions.h"
#include "tarvix-verify/file_statistics.h"
#include "tarvix-verify/repetition.h"
#include "tarvix-verify/verdict.h"

namespace {

using namespace verify;

ByteFigures figuresOf(const std::vector<std::uint8_t>& bytes) {
    FileStatistics statistics;
    statistics.add(bytes);
    return statistics.figures().bytes;
}

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random()); });
    return bytes;
}

// "ab": pairs (97, 98) and, the last with the first, (98, 97): correlation -1, as ent says; one
// bit per byte; two values once and 254 never, each expected 2/256 times: chi-square 254.
TEST(ByteFigures, TwoBytesAsEntGivesThem) {
    const ByteFigures figures = figuresOf({'a', 'b'});
    EXPECT_EQ(figures.bytes, 2u);
    EXPECT_DOUBLE_EQ(figures.chiSquare, 254.0);
    EXPECT_NEAR(figures.chiSquareExceeded, 0.5059, 0.00005);  // ent: 50.59 percent
    EXPECT_DOUBLE_EQ(figures.mean, 97.5);
    EXPECT_DOUBLE_EQ(figures.entropyBitsPerByte, 1.0);
    ASSERT_TRUE(figures.serialCorrelation);
    EXPECT_DOUBLE_EQ(*figures.serialCorrelation, -1.0);
}

// "abd": (97, 98), (98, 100), (100, 97): (3 * 29006 - 295^2) / (3 * 29013 - 295^2) = -7/14.
TEST(ByteFigures, TheLastByteIsPairedWithTheFirst) {
    const ByteFigures figures = figuresOf({'a', 'b', 'd'});
    ASSERT_TRUE(figures.serialCorrelation);
    EXPECT_DOUBLE_EQ(*figures.serialCorrelation, -0.5);
    EXPECT_DOUBLE_EQ(figures.entropyBitsPerByte, std::log2(3.0));
    EXPECT_DOUBLE_EQ(figures.chiSquare, 253.0);
}

TEST(ByteFigures, EqualBytesHaveNoCorrelationAndEmptyFilesNoFigures) {
    const ByteFigures zeros = figuresOf(std::vector<std::uint8_t>(100000, 0));
    EXPECT_FALSE(zeros.serialCorrelation);
    EXPECT_DOUBLE_EQ(zeros.chiSquare, 25500000.0);  // ent: 25500000.00
    EXPECT_EQ(zeros.entropyBitsPerByte, 0.0);
    EXPECT_EQ(zeros.chiSquareExceeded, 0.0);

    const ByteFigures empty = figuresOf({});
    EXPECT_EQ(empty.bytes, 0u);
    EXPECT_TRUE(std::isnan(empty.chiSquare));
    EXPECT_TRUE(std::isnan(empty.mean));
    EXPECT_FALSE(empty.serialCorrelation);
}

// Every value equally often: chi-square 0, which random bytes exceed always.
TEST(ByteFigures, EveryValueEquallyOftenGivesChiSquareZero) {
    std::vector<std::uint8_t> bytes;
    for (int round = 0; round < 1000; ++round) {
        for (int value = 0; value < 256; ++value) {
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    const ByteFigures figures = figuresOf(bytes);
    EXPECT_EQ(figures.chiSquare, 0.0);
    EXPECT_EQ(figures.chiSquareExceeded, 1.0);
    EXPECT_DOUBLE_EQ(figures.entropyBitsPerByte, 8.0);
    EXPECT_DOUBLE_EQ(figures.mean, 127.5);
}

// The same bytes in pieces of any size give the same figures: the sums are exact.
TEST(ByteFigures, PiecesOfAnySizeGiveTheSameFigures) {
    const std::vector<std::uint8_t> bytes = randomBytes(300007, 3);
    FileStatistics pieces;
    for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, size = size * 2 + 1) {
        pieces.add(std::span(bytes).subspan(at, std::min(size, bytes.size() - at)));
    }
    const ByteFigures whole = figuresOf(bytes);
    const ByteFigures inPieces = pieces.figures().bytes;
    EXPECT_EQ(inPieces.chiSquare, whole.chiSquare);
    EXPECT_EQ(inPieces.serialCorrelation, whole.serialCorrelation);
    EXPECT_EQ(inPieces.entropyBitsPerByte, whole.entropyBitsPerByte);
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

TEST(RepetitionSearch, RandomBytesDoNotRepeat) {
    RepetitionSearch search;
    search.add(randomBytes(3 << 20, 5));
    EXPECT_FALSE(search.period());
    for (const auto& shift : search.shifts()) {
        EXPECT_EQ(shift.equal, 0u) << shift.bytes;
    }
}

// The congruential generator's bytes repeat every 64 KiB; all zeros at every shift, the smallest
// of which is 8.
TEST(RepetitionSearch, FindsTheSmallestShiftAtWhichTheBytesRepeat) {
    const std::vector<std::uint8_t> period = randomBytes(65536, 6);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 20; ++i) {
        bytes.insert(bytes.end(), period.begin(), period.end());
    }
    RepetitionSearch inPieces;
    for (std::size_t at = 0; at < bytes.size(); at += 100003) {
        inPieces.add(
            std::span(bytes).subspan(at, std::min<std::size_t>(100003, bytes.size() - at)));
    }
    EXPECT_EQ(inPieces.period(), 65536u);

    RepetitionSearch zeros;
    zeros.add(std::vector<std::uint8_t>(1 << 20, 0));
    EXPECT_EQ(zeros.period(), 8u);
}

TEST(RepetitionSearch, FewComparisonsSayNothing) {
    RepetitionSearch small;
    small.add(std::vector<std::uint8_t>(
        RepetitionSearch::sampleSpacing * (RepetitionSearch::fewestComparisons - 1), 0));
    EXPECT_FALSE(small.period());
}

// The verdicts' bars: block failures by the binomial tail, the chi-square on both sides, the
// correlation in standard deviations.
TEST(Verdict, EachBarLiesWhereRandomBytesExceedItOnceInAMillionFiles) {
    FileFigures figures;
    figures.bytes.bytes = 2 << 20;
    figures.bytes.chiSquare = 255;
    figures.bytes.serialCorrelation = 0;
    figures.blocks.blocks = 838;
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

    figures.period = 65536;
    EXPECT_FALSE(judge(figures).passed());
    figures.period.reset();

    // Too few bytes for the chi-square: not judged by it.
    figures.bytes.bytes = fewestBytesJudged - 1;
    figures.bytes.chiSquare = 100000;
    EXPECT_TRUE(judge(figures).passed());
}

}  // namespace
