// Marsaglia's four-lag multiply-with-carry recurrence as the algorithm states it, one step per
// value: the oracle of the jumps and of the fills' lanes. Also the states that the tests start
// from: along seeded sequences and at the edges of the words' ranges.
#pragma once

#include <cstdint>
#include <vector>

#include "generators/multiply_with_carry.h"

namespace testsupport {

using MwcWords = generators::MultiplyWithCarry::Words;

// x[0] the newest value, x[4] the carry.
struct SerialMultiplyWithCarry {
    MwcWords x;

    std::uint32_t next() {
        const std::uint64_t sum =
            2111111111ull * x[3] + 1492ull * x[2] + 1776ull * x[1] + 5115ull * x[0] + x[4];
        x = {static_cast<std::uint32_t>(sum), x[0], x[1], x[2],
             static_cast<std::uint32_t>(sum >> 32)};
        return x[0];
    }
};

// The largest carry that the steps ever reach from a state of smaller carries: the sum of the
// multipliers, less one. With every value 0xFFFFFFFF it is the fixed point that repeats
// 0xFFFFFFFF forever.
inline constexpr std::uint32_t fixedPointCarry = 2111111111u + 1492u + 1776u + 5115u - 1u;

inline std::vector<MwcWords> multiplyWithCarryStates() {
    std::vector<MwcWords> states = {
        {0, 0, 0, 0, 0},  // the other fixed point: zeros forever
        {0, 0, 0, 0, 1},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, fixedPointCarry},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, fixedPointCarry + 1},
        {0, 0, 0, 0xFFFFFFFF, 0},
        {1, 0, 0, 0, 0xFFFFFFFF},
    };
    for (const std::uint32_t seed : {0u, 1u, 0x12345678u, 0x9908B0DFu}) {
        SerialMultiplyWithCarry along{generators::MultiplyWithCarry::stateFromSeed(seed)};
        for (int i = 0; i < 3; ++i) {
            for (int step = 0; step < 9973; ++step) {
                along.next();
            }
            states.push_back(along.x);
        }
    }
    return states;
}

}  // namespace testsupport
