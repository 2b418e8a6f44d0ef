/*
 * Checks the minimum, median and maximum that tarvix::spreadOf gives for lists in any order,
 * including empty ones.
 */
#include "tarvix/bench/pass_spread.h"

#include <gtest/gtest.h>

namespace {

TEST(PassSpread, MinimumMedianAndMaximumOfUnsortedTimes) {
    struct Case {
        std::vector<double> times;
        double min, median, max;
    };
    for (const Case& c : {
             // Without any times all three figures are 0.
             Case{{}, 0, 0, 0},
             Case{{7.5}, 7.5, 7.5, 7.5},
             Case{{30, 10, 20}, 10, 20, 30},
             Case{{40, 10, 30, 20}, 10, 25, 40},  // even count: mean of the middle two
             Case{{5, 5, 1, 5}, 1, 5, 5},
         }) {
        const auto spread = tarvix::spreadOf(c.times);
        // Exact comparison works because these doubles are all represented exactly.
        EXPECT_EQ(spread.minUs, c.min) << c.times.size();
        EXPECT_EQ(spread.medianUs, c.median) << c.times.size();
        EXPECT_EQ(spread.maxUs, c.max) << c.times.size();
    }
}

}  // namespace
