// The generators' recurrences as plain loops, without any interface: what a fill costs when
// nothing stands between the loop and the arithmetic. Each starts from a generator's state, so
// that it continues that generator's sequence.
#pragma once

#include <array>
#include <cstdint>

#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"

namespace reference {

struct CongruentialLoop {
    std::uint64_t state;

    template <std::uint64_t InitialState>
    static CongruentialLoop continuing(
        const generators::MultiplicativeCongruential<InitialState>& generator) {
        return {generator.state};
    }

    void fill(std::uint8_t* out, std::int64_t count) {
        std::uint64_t s = state;
        for (std::int64_t i = 0; i < count; ++i) {
            s = (s * 16807u) & 0x7FFFFFFFu;
            out[i] = static_cast<std::uint8_t>(s >> 11);
        }
        state = s;
    }
};

struct MultiplyWithCarryLoop {
    std::uint32_t newest, second, third, oldest, carry;

    static MultiplyWithCarryLoop continuing(const generators::MultiplyWithCarry& generator) {
        const auto& x = generator.x;
        return {x[0], x[1], x[2], x[3], x[4]};
    }

    void fill(std::uint32_t* out, std::int64_t count) {
        std::uint32_t a = newest, b = second, c = third, d = oldest, k = carry;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint64_t sum =
                2111111111ull * d + 1492ull * c + 1776ull * b + 5115ull * a + k;
            d = c;
            c = b;
            b = a;
            a = static_cast<std::uint32_t>(sum);
            k = static_cast<std::uint32_t>(sum >> 32);
            out[i] = a;
        }
        newest = a, second = b, third = c, oldest = d, carry = k;
    }
};

struct MersenneTwisterLoop {
    static constexpr int n = 624;
    static constexpr int m = 397;

    std::array<std::uint32_t, n> mt;
    int position;

    static MersenneTwisterLoop continuing(const generators::MersenneTwister& generator) {
        return {generator.state, generator.index};
    }

    void fill(std::uint32_t* out, std::int64_t count) {
        int p = position;
        for (std::int64_t i = 0; i < count; ++i) {
            if (p == n) {
                twist(mt.data());
                p = 0;
            }
            std::uint32_t y = mt[static_cast<std::size_t>(p++)];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9D2C5680u;
            y ^= (y << 15) & 0xEFC60000u;
            y ^= y >> 18;
            out[i] = y;
        }
        position = p;
    }

    static void twist(std::uint32_t* s) {
        auto mix = [](std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
            const std::uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
            return far ^ (y >> 1) ^ (-(y & 1u) & 0x9908B0DFu);
        };
        std::uint32_t* word = s;
        for (; word < s + (n - m); ++word) {
            *word = mix(word[0], word[1], word[m]);
        }
        for (; word < s + (n - 1); ++word) {
            *word = mix(word[0], word[1], word[m - n]);
        }
        *word = mix(word[0], s[0], word[m - n]);
    }
};

}  // namespace reference
