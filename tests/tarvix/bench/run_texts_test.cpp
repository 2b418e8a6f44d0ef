#include "tarvix/bench/run_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/case_names.h"
#include "tarvix/bench/stopwatch.h"

namespace {

using testsupport::PrintTo;

constexpr std::int64_t mbyte = 1'048'576;

struct ResultLineCase {
    const char* name;
    std::int64_t averageBestMs;
    double rate;
    std::int64_t invalid;
    std::int64_t exceeded;
    const char* line;
};

class ResultLine : public ::testing::TestWithParam<ResultLineCase> {};

TEST_P(ResultLine, IsLaidOutInItsFields) {
    const auto& c = GetParam();
    EXPECT_EQ(tarvix::resultLine(c.averageBestMs, c.rate, c.invalid, c.exceeded), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultLine,
    ::testing::Values(
        ResultLineCase{"AverageOfTenAndEleven", (10 + 11) / 2, 1024.0, 0, 0,
                       "   10 ms,  1024.00 MByte/s"},
        ResultLineCase{"TwelvePassesOf256MByteIn3Seconds", 250, 1024.0, 0, 0,
                       "  250 ms,  1024.00 MByte/s"},
        ResultLineCase{"RoundsToTwoDecimals", 0, 0.005, 0, 0, "    0 ms,     0.01 MByte/s"},
        ResultLineCase{"WideNumbersOverflowTheirFields", 1234567, 123456789.125, 0, 0,
                       "1234567 ms, 123456789.12 MByte/s"},
        ResultLineCase{"FailureCountersFollowWithoutASpace", 7, 12.5, 3, 0,
                       "    7 ms,    12.50 MByte/s(invalid: 3, exceeded: 0)"},
        ResultLineCase{"LargeCountersInPlainDecimal", 7, 12.5, 12345678901, 1122334455,
                       "    7 ms,    12.50 MByte/s(invalid: 12345678901, exceeded: 1122334455)"},
        ResultLineCase{"NoSuffixWithoutInvalidDraws", 7, 12.5, 0, 5, "    7 ms,    12.50 MByte/s"}),
    testsupport::caseName);

TEST(Rate, TwelvePassesOf256MByteInThreeSecondsIs1024) {
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(12, 256 * mbyte, 3000, 1), 1024.0);
}

TEST(Rate, CountsEveryWorker) {
    // Four workers with 8 MByte each make 32 MByte in half a second, hence 64 MByte/s.
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(1, 8 * mbyte, 500, 4), 64.0);
}

TEST(Rate, AmountPerWorkerIsComputedInSinglePrecision) {
    // 16 MByte and one byte: the byte is lost when the size becomes a float, as it must be.
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(1, 16 * mbyte + 1, 1000, 1), 16.0);
    // 3 x 104858 bytes are 314574 / 2^20 MByte, exact in single precision and carried into
    // double as they are: not 0.3.
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(3, 104858, 1000, 1), 0.300001144409179688);
    // 3 x 16777215 bytes are 50331645, which single precision rounds to 50331644 (its step is 4
    // there): 47.999996185302734375 MByte, where double precision would give 47.9999971389770508.
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(3, 16 * mbyte - 1, 1000, 1), 47.999996185302734375);
}

TEST(Rate, BuffersOf2048MByteAndMoreKeepTheirSize) {
    // 4096 MByte are 2^32 bytes, which would become 0 in 32 bits, and 2048 MByte are 2^31, one
    // more than a signed 32-bit integer holds.
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(12, 4096 * mbyte, 1000, 2), 98304.0);
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(1, 2048 * mbyte, 2000, 1), 1024.0);
}

struct FineRateCase {
    const char* name;
    std::int32_t iterations;
    std::int64_t bufferSize;
    tarvix::Interval wall;
    std::int32_t threadCount;
    double rate;
};

class RateOverWallTime : public ::testing::TestWithParam<FineRateCase> {};

// Below one millisecond the truncated time would be 0 and could not be divided by, so there the
// seconds come from counts / frequency.
TEST_P(RateOverWallTime, UsesWholeMillisecondsAndTheCountsOnlyBelowOne) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(tarvix::megabytesPerSecond(c.iterations, c.bufferSize, c.wall, c.threadCount),
                     c.rate);
}

// Used as a counter frequency: with this many counts per second, one count is one nanosecond.
constexpr std::int64_t nanoseconds = 1'000'000'000;

INSTANTIATE_TEST_SUITE_P(
    Cases, RateOverWallTime,
    ::testing::Values(
        // 3000.9 ms are 3000 whole milliseconds, and the rate stays the one they give.
        FineRateCase{"WholeMillisecondsAsBefore", 12, 256 * mbyte,
                     tarvix::Interval{3'000'900'000, nanoseconds}, 1, 1024.0},
        FineRateCase{"OneMillisecondExactly", 1, mbyte, tarvix::Interval{1'000'000, nanoseconds}, 1,
                     1000.0},
        FineRateCase{"QuarterMillisecond", 1, mbyte, tarvix::Interval{250'000, nanoseconds}, 1,
                     4000.0},
        // 2 MByte in 0.000999999 s.
        FineRateCase{"JustBelowOneMillisecondCountsEveryWorker", 1, mbyte,
                     tarvix::Interval{999'999, nanoseconds}, 2, 2000.002000002000002},
        FineRateCase{"TenMegahertzCounter", 2, mbyte, tarvix::Interval{5000, 10'000'000}, 1,
                     4000.0},
        // No count at all: the time is below the counter's resolution, and one count bounds it.
        FineRateCase{"NoCountIsOneCount", 1, mbyte, tarvix::Interval{0, nanoseconds}, 1, 1e9}),
    testsupport::caseName);

TEST(Interval, WholeMillisecondsAreTruncated) {
    EXPECT_EQ((tarvix::Interval{2999, 1000}.wholeMilliseconds()), 2999);
    EXPECT_EQ((tarvix::Interval{999'999, nanoseconds}.wholeMilliseconds()), 0);
    EXPECT_EQ((tarvix::Interval{1'999'999, nanoseconds}.wholeMilliseconds()), 1);
    EXPECT_EQ((tarvix::Interval{2, 3}.wholeMilliseconds()), 666);
    EXPECT_EQ((tarvix::Interval{-1, 3}.wholeMilliseconds()), -333);
    EXPECT_DOUBLE_EQ((tarvix::Interval{250'000, nanoseconds}.seconds()), 0.00025);
}

TEST(Stopwatch, StoresTheScopeLengthWhenItEnds) {
    // Declared outside the block because the stopwatch writes here when it is destroyed. The -1 is
    // a marker that shows, inside the block, that nothing has been stored yet.
    tarvix::Interval elapsed{-1, -1};
    {
        tarvix::Stopwatch stopwatch(elapsed);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(elapsed.counts, -1);
    }
    EXPECT_GE(elapsed.wholeMilliseconds(), 20);
    // The counts are kept at the counter's own resolution, finer than milliseconds.
    EXPECT_GE(elapsed.frequency, 1000);
    EXPECT_EQ(elapsed.wholeMilliseconds(), elapsed.counts * 1000 / elapsed.frequency);
}

// Two leading blanks and a name padded to 19 characters, so whatever follows the label starts in
// the same column for short and long names.
TEST(ConsoleTexts, LabelFieldIsTwentyOneCharactersWide) {
    EXPECT_EQ(tarvix::labelField("MCG"), "  MCG                ");
    EXPECT_EQ(tarvix::labelField("Mersenne-Twister"), "  Mersenne-Twister   ");
    EXPECT_EQ(tarvix::labelField("Mersenne-Twister").size(), 21u);
}

TEST(ConsoleTexts, BackspacesMatchTheStatusTexts) {
    EXPECT_EQ(tarvix::backspacesOver(tarvix::warmUpText), std::string(11, '\b'));
    EXPECT_EQ(tarvix::backspacesOver(tarvix::generatingText), std::string(14, '\b'));
    EXPECT_EQ(tarvix::backspacesOver(tarvix::writingText), std::string(13, '\b'));
}

}  // namespace
