// The generators' recurrences as plain loops, without any interface: what a pass costs when
// nothing stands between the loop and the arithmetic, one value after the other. Each starts from
// a generator's state, so that it continues that generator's sequence. Beside them memset and an
// AVX2 block form of MT19937, the yardsticks for the dummy's and the Mersenne Twister's fills.
//
// The plain loops run in two forms, as the workers' passes do: `fill` stores each value, `draw`
// computes each value and hands it to the same optimisation barrier as a draw-only pass.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "generators/dummy_byte_generator.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/optimisation_barrier.h"
#include "generators/pcg64.h"
#include "platform/processor.h"

namespace reference {

// Where a loop's values go: into the buffer, or through the barrier.
template <typename T>
struct Store {
    T* out;
    void operator()(std::int64_t i, T value) const { out[i] = value; }
};

struct Drop {
    template <typename T>
    void operator()(std::int64_t /*i*/, T value) const {
        generators::keep(value);
    }
};

// The shared two forms over a loop's `run(count, sink)`.
template <typename Loop, typename T>
struct PlainLoop {
    void fill(T* out, std::int64_t count) { self().run(count, Store<T>{out}); }
    void draw(std::int64_t count) { self().run(count, Drop{}); }

  private:
    Loop& self() { return static_cast<Loop&>(*this); }
};

// The zero of the dummy generator, which passes the barrier for the same reason: a constant
// would make the fill a memset and the draw nothing at all.
struct ZeroLoop : PlainLoop<ZeroLoop, std::uint8_t> {
    static ZeroLoop continuing(const generators::DummyByteGenerator& /*generator*/) { return {}; }

    template <typename Sink>
    void run(std::int64_t count, Sink sink) {
        for (std::int64_t i = 0; i < count; ++i) {
            sink(i, generators::unforeseeable(std::uint8_t{0}));
        }
    }
};

// memset of the C library over the buffer: what storing it costs when no value is computed, the
// yardstick for the dummy's fill.
struct MemsetLoop {
    static MemsetLoop continuing(const generators::DummyByteGenerator& /*generator*/) { return {}; }

    void fill(std::uint8_t* out, std::int64_t count) {
        std::memset(out, 0, static_cast<std::size_t>(count));
    }
};

struct CongruentialLoop : PlainLoop<CongruentialLoop, std::uint8_t> {
    std::uint64_t state = 0;

    template <std::uint64_t InitialState>
    static CongruentialLoop continuing(
        const generators::MultiplicativeCongruential<InitialState>& generator) {
        CongruentialLoop loop;
        loop.state = generator.state;
        return loop;
    }

    // The state lives in a local, where the compiler keeps it in a register although the
    // buffer's stores might alias the member.
    template <typename Sink>
    void run(std::int64_t count, Sink sink) {
        std::uint64_t s = state;
        for (std::int64_t i = 0; i < count; ++i) {
            s = (s * 16807u) & 0x7FFFFFFFu;
            sink(i, static_cast<std::uint8_t>(s >> 11));
        }
        state = s;
    }
};

struct MultiplyWithCarryLoop : PlainLoop<MultiplyWithCarryLoop, std::uint32_t> {
    std::uint32_t newest = 0, second = 0, third = 0, oldest = 0, carry = 0;

    static MultiplyWithCarryLoop continuing(const generators::MultiplyWithCarry& generator) {
        const auto& x = generator.x;
        MultiplyWithCarryLoop loop;
        loop.newest = x[0], loop.second = x[1], loop.third = x[2], loop.oldest = x[3];
        loop.carry = x[4];
        return loop;
    }

    template <typename Sink>
    void run(std::int64_t count, Sink sink) {
        std::uint32_t a = newest, b = second, c = third, d = oldest, k = carry;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint64_t sum =
                2111111111ull * d + 1492ull * c + 1776ull * b + 5115ull * a + k;
            d = c;
            c = b;
            b = a;
            a = static_cast<std::uint32_t>(sum);
            k = static_cast<std::uint32_t>(sum >> 32);
            sink(i, a);
        }
        newest = a, second = b, third = c, oldest = d, carry = k;
    }
};

// pcg-cpp's pcg64, one call per value.
struct Pcg64Loop : PlainLoop<Pcg64Loop, std::uint64_t> {
    generators::Pcg64::Engine engine;

    static Pcg64Loop continuing(const generators::Pcg64& generator) {
        Pcg64Loop loop;
        loop.engine = generator.engine;
        return loop;
    }

    // The engine lives in a local, where the compiler keeps its state in registers although the
    // buffer's stores might alias the member.
    template <typename Sink>
    void run(std::int64_t count, Sink sink) {
        generators::Pcg64::Engine local = engine;
        for (std::int64_t i = 0; i < count; ++i) {
            sink(i, local());
        }
        engine = local;
    }
};

struct MersenneTwisterLoop : PlainLoop<MersenneTwisterLoop, std::uint32_t> {
    static constexpr int n = 624;
    static constexpr int m = 397;

    std::array<std::uint32_t, n> mt{};
    int position = 0;

    static MersenneTwisterLoop continuing(const generators::MersenneTwister& generator) {
        MersenneTwisterLoop loop;
        loop.mt = generator.state;
        loop.position = generator.index;
        return loop;
    }

    template <typename Sink>
    void run(std::int64_t count, Sink sink) {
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
            sink(i, y);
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

// The hardware instruction at T's width, one execution per element and nothing else: no retry,
// no count. Written out twice rather than over a sink, because a lambda's call operator would not
// be compiled for the instruction and could not inline it.
template <typename T>
struct InstructionLoop {
    template <typename G>
    static InstructionLoop continuing(const G& /*generator*/) {
        return {};
    }

    TARVIX_HARDWARE_RANDOM_TARGET void fill(T* out, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            platform::HardwareRandomInstruction::execute(out[i]);
        }
    }

    TARVIX_HARDWARE_RANDOM_TARGET void draw(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            T value;
            platform::HardwareRandomInstruction::execute(value);
            generators::keep(value);
        }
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
