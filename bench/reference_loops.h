// The generators' recurrences as plain loops, without any interface: what a fill costs when
// nothing stands between the loop and the arithmetic. Each starts from a generator's state, so
// that it continues that generator's sequence.
#pragma once

#include <immintrin.h>

#include <algorithm>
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

// MT19937 as a block generator in AVX2, the yardstick for the product's Mersenne Twister: the whole
// block is regenerated eight words at a time, then tempered eight at a time straight into the
// output. Only for processors with AVX2 (see hasAvx2).
#define REFERENCE_AVX2 __attribute__((target("avx2")))

struct Avx2BlockTwisterLoop {
    static constexpr int n = 624;
    static constexpr int m = 397;

    alignas(32) std::array<std::uint32_t, n> mt;
    int position;

    static bool hasAvx2() { return __builtin_cpu_supports("avx2") != 0; }

    static Avx2BlockTwisterLoop continuing(const generators::MersenneTwister& generator) {
        Avx2BlockTwisterLoop loop{};
        loop.mt = generator.state;
        loop.position = generator.index;
        return loop;
    }

    REFERENCE_AVX2 void fill(std::uint32_t* out, std::int64_t count) {
        while (count > 0) {
            if (position == n) {
                regenerate();
                position = 0;
            }
            const int run = static_cast<int>(std::min<std::int64_t>(n - position, count));
            const std::uint32_t* from = mt.data() + position;
            int j = 0;
            for (; j + 8 <= run; j += 8) {
                __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + j));
                y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
                y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), tempering1()));
                y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), tempering2()));
                y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), y);
            }
            for (; j < run; ++j) {
                std::uint32_t y = from[j];
                y ^= y >> 11;
                y ^= (y << 7) & 0x9D2C5680u;
                y ^= (y << 15) & 0xEFC60000u;
                y ^= y >> 18;
                out[j] = y;
            }
            position += run;
            out += run;
            count -= run;
        }
    }

  private:
    REFERENCE_AVX2 static __m256i tempering1() {
        return _mm256_set1_epi32(static_cast<int>(0x9D2C5680u));
    }
    REFERENCE_AVX2 static __m256i tempering2() {
        return _mm256_set1_epi32(static_cast<int>(0xEFC60000u));
    }

    // Eight new words from eight words, their successors and their partners.
    REFERENCE_AVX2 static void mix8(std::uint32_t* target, const std::uint32_t* successor,
                                    const std::uint32_t* partner) {
        const __m256i upper = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(successor));
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(partner));
        // Upper bit of w, lower 31 bits of s.
        const __m256i y =
            _mm256_or_si256(_mm256_and_si256(w, upper), _mm256_andnot_si256(upper, s));
        const __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(y, one), one);
        const __m256i magic =
            _mm256_and_si256(odd, _mm256_set1_epi32(static_cast<int>(0x9908B0DFu)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target),
                            _mm256_xor_si256(_mm256_xor_si256(p, _mm256_srli_epi32(y, 1)), magic));
    }

    static std::uint32_t mix1(std::uint32_t word, std::uint32_t successor, std::uint32_t partner) {
        const std::uint32_t y = (word & 0x80000000u) | (successor & 0x7FFFFFFFu);
        return partner ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    }

    // Words 0 to 226 take partners 397 ahead, still old; words 227 to 622 partners 227 behind,
    // already new; the groups of eight never reach a word of their own group.
    REFERENCE_AVX2 void regenerate() {
        std::uint32_t* s = mt.data();
        int i = 0;
        for (; i + 8 <= n - m; i += 8) {
            mix8(s + i, s + i + 1, s + i + m);
        }
        for (; i < n - m; ++i) {
            s[i] = mix1(s[i], s[i + 1], s[i + m]);
        }
        for (; i + 8 <= n - 1; i += 8) {
            mix8(s + i, s + i + 1, s + i + m - n);
        }
        for (; i < n - 1; ++i) {
            s[i] = mix1(s[i], s[i + 1], s[i + m - n]);
        }
        s[n - 1] = mix1(s[n - 1], s[0], s[n - 1 + m - n]);
    }
};

}  // namespace reference
