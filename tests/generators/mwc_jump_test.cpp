// The jump ahead in the multiply-with-carry sequence reaches the state of as many steps one by
// one: from states along seeded sequences and at the edges of the words' ranges, over every
// short distance and over long ones, and jumps continue each other.
#include "generators/mwc_jump.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "serial_multiply_with_carry.h"

namespace {

using generators::mwc::JumpAhead;
using testsupport::MwcWords;
using testsupport::SerialMultiplyWithCarry;

// Every distance from 0 to 300: the four steps one by one at a jump's end, the first jumps by
// the congruential residue, and every bit pattern of a short distance.
TEST(MultiplyWithCarryJump, ReachesTheStateOfTheStepsOneByOneOverEveryShortDistance) {
    for (const MwcWords& start : testsupport::multiplyWithCarryStates()) {
        SerialMultiplyWithCarry serial{start};
        for (std::uint64_t steps = 0; steps <= 300; ++steps) {
            ASSERT_EQ(JumpAhead(steps).from(start), serial.x)
                << "from " << start[0] << "/" << start[4] << ", " << steps << " steps";
            serial.next();
        }
    }
}

TEST(MultiplyWithCarryJump, ReachesTheStateOfTheStepsOneByOneOverLongDistances) {
    for (const MwcWords& start : testsupport::multiplyWithCarryStates()) {
        SerialMultiplyWithCarry serial{start};
        std::uint64_t done = 0;
        for (const std::uint64_t steps : {1023ull, 65536ull, 65537ull, 1000003ull}) {
            for (; done < steps; ++done) {
                serial.next();
            }
            EXPECT_EQ(JumpAhead(steps).from(start), serial.x)
                << "from " << start[0] << "/" << start[4] << ", " << steps << " steps";
        }
    }
}

// Far beyond what steps one by one could check: the high bits of a distance take part in the
// jump's factor as the low bits do.
TEST(MultiplyWithCarryJump, TwoJumpsReachWhereTheirSumDoes) {
    const std::uint64_t distances[] = {5,
                                       1ull << 32,
                                       (1ull << 33) + 5,
                                       (1ull << 40) - 1,
                                       0x7000000000000001ull,
                                       0x7FFFFFFFFFFFFFF0ull};
    for (const MwcWords& start : testsupport::multiplyWithCarryStates()) {
        for (const std::uint64_t first : distances) {
            for (const std::uint64_t second : {std::uint64_t{7}, std::uint64_t{1} << 35}) {
                EXPECT_EQ(JumpAhead(second).from(JumpAhead(first).from(start)),
                          JumpAhead(first + second).from(start))
                    << "from " << start[0] << "/" << start[4] << ", " << first << " + " << second;
            }
        }
    }
}

}  // namespace
