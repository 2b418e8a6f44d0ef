// Each jump against the generator's own steps, one by one, over counts around the edges of its
// arithmetic (a lag, a word of the polynomial, a limb), and for counts too large to step through:
// two jumps against one of their sum, and xoshiro256**'s against the constants that Blackman and
// Vigna publish for their jump of 2^128 values.
#include "generators/jump_ahead.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "serial_multiply_with_carry.h"
#include "support/test_hooks.h"

namespace {

using generators::Steps;

const std::uint64_t countsToStep[] = {0, 1, 2, 3, 4, 5, 63, 64, 65, 255, 256, 257, 1000, 65537};

// A generator of the seeds given, as tarvix's workers make it.
template <typename G>
G seeded(std::uint32_t seed) {
    testsupport::TestHooks hooks;
    hooks.fixSeeds({seed, seed * 7 + 1, seed * 13 + 5, seed ^ 0xA5A5A5A5, seed + 3, seed + 9,
                    seed * 3, seed + 11});
    return G();
}

template <typename G>
G stepped(G generator, std::uint64_t steps) {
    for (std::uint64_t i = 0; i < steps; ++i) {
        generator.next();
    }
    return generator;
}

template <typename G>
G jumped(G generator, Steps steps) {
    generators::jumpAhead(generator, steps);
    return generator;
}

template <typename G, typename State>
void expectJumpsAreSteps(State G::*state) {
    for (const std::uint32_t seed : {1u, 2u, 0x9908B0DFu}) {
        const G generator = seeded<G>(seed);
        for (const std::uint64_t steps : countsToStep) {
            EXPECT_EQ(jumped(generator, steps).*state, stepped(generator, steps).*state)
                << "seed " << seed << ", " << steps << " steps";
        }
    }
}

TEST(JumpAhead, TheCongruentialGeneratorsJumpIsItsSteps) {
    expectJumpsAreSteps(&generators::MultiplicativeCongruential<1>::state);
}

TEST(JumpAhead, MarsagliasJumpIsItsSteps) {
    expectJumpsAreSteps(&generators::MultiplyWithCarry::x);
}

TEST(JumpAhead, XoshirosJumpIsItsSteps) {
    expectJumpsAreSteps(&generators::Xoshiro256StarStar::state);
}

TEST(JumpAhead, PcgsJumpIsItsSteps) {
    for (const std::uint64_t steps : countsToStep) {
        const auto generator = seeded<generators::Pcg64>(5);
        EXPECT_EQ(jumped(generator, steps).stateWords(), stepped(generator, steps).stateWords())
            << steps;
    }
}

// Counts beyond 2^64, as 2^31 passes of 2^51 bytes give them.
TEST(JumpAhead, TwoJumpsAreOneOfTheirSumBeyond64Bits) {
    const Steps large = (Steps{1} << 82) + 12345;
    const Steps other = (Steps{1} << 70) - 1;
    const auto mwc = seeded<generators::MultiplyWithCarry>(8);
    EXPECT_EQ(jumped(jumped(mwc, large), other).x, jumped(mwc, large + other).x);
    const auto xoshiro = seeded<generators::Xoshiro256StarStar>(8);
    EXPECT_EQ(jumped(jumped(xoshiro, large), other).state, jumped(xoshiro, large + other).state);
    const auto mcg = seeded<generators::MultiplicativeCongruential<1>>(8);
    EXPECT_EQ(jumped(jumped(mcg, large), other).state, jumped(mcg, large + other).state);
}

// xoshiro256.c's jump(), "equivalent to 2^128 calls to next()": the published constants are the
// polynomial of 2^128 steps, applied as the published function applies them. A count of 2^128
// does not fit, so the jump takes one step less and the last one is a step.
TEST(JumpAhead, XoshirosJumpOf2To128IsThePublishedOne) {
    const auto generator = seeded<generators::Xoshiro256StarStar>(3);
    constexpr std::array<std::uint64_t, 4> published = {0x180ec6d33cfd0aba, 0xd5a61266f0c9392c,
                                                        0xa9582618e03fc9aa, 0x39abdc4529b1661c};
    auto walking = generator;
    generators::Xoshiro256StarStar::State reference{};
    for (const std::uint64_t word : published) {
        for (int bit = 0; bit < 64; ++bit) {
            if ((word >> bit) & 1) {
                for (std::size_t i = 0; i < reference.size(); ++i) {
                    reference[i] ^= walking.state[i];
                }
            }
            walking.next();
        }
    }
    EXPECT_EQ(stepped(jumped(generator, ~Steps{0}), 1).state, reference);
}

// States that no seeding leaves: the fixed points, and carries larger than any step gives, whose
// integer the jump reduces like any other.
TEST(JumpAhead, MarsagliasJumpFromStatesOffItsCycles) {
    auto generator = seeded<generators::MultiplyWithCarry>(4);
    const std::vector<generators::MultiplyWithCarry::Words> states = {
        {0, 0, 0, 0, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2111119493},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {0, 0, 0, 0, 0xFFFFFFFF},
        {0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF},
    };
    for (const auto& state : states) {
        generator.x = state;
        for (const std::uint64_t steps : countsToStep) {
            EXPECT_EQ(jumped(generator, steps).x, stepped(generator, steps).x) << steps;
        }
    }
}

// Counts up to the largest, 2^128 - 1, from the states at the edges of the words' ranges, the
// fixed points and the carries off the cycles among them.
TEST(JumpAhead, MarsagliasJumpsBeyond64BitsFromEveryKindOfStateAreOneOfTheirSum) {
    const Steps distances[] = {Steps{1} << 64, (Steps{1} << 82) + 12345, ~Steps{0} - 7};
    auto generator = seeded<generators::MultiplyWithCarry>(4);
    for (const testsupport::MwcWords& start : testsupport::multiplyWithCarryStates()) {
        generator.x = start;
        for (const Steps first : distances) {
            EXPECT_EQ(jumped(jumped(generator, first), 7).x, jumped(generator, first + 7).x)
                << "from " << start[0] << "/" << start[4] << ", " << static_cast<double>(first)
                << " + 7 steps";
        }
    }
}

}  // namespace
