#include "generators/multiply_with_carry_forms.h"

#include <immintrin.h>

#include <cstring>

#include "generators/vector_targets.h"

// Each step waits for the step before: its sum needs the newest value and the carry, the two
// halves of the last sum. Lanes break the chain: the buffer is cut into as many contiguous
// stretches as there are lanes, each lane starts at the state where its stretch begins (a jump
// ahead, mwc_jump.h) and the lanes take their steps side by side, one lane per 64-bit word of a
// register. A word holds a whole sum: its low half is the value, its high half the carry, and the
// multiplications of the next steps read only the low halves.
//
// The lanes store in groups of four steps: four registers of sums, transposed, give each lane four
// values in a row, one store of 128 bits into its stretch. The last lane ends where the steps one
// by one would, and the values after the last whole group come one by one from there.
namespace generators::mwc {
namespace {

using vectors::WideWords;

constexpr int stepsPerGroup = 4;
// Below this many steps per lane the jumps to the lanes' starts cost more than the lanes save.
constexpr std::int64_t fewestStepsPerLane = 256;

TARVIX_INLINE_EVERYWHERE void fillOneByOne(Words& state, std::uint32_t* values,
                                           std::int64_t count) {
    Words x = state;
    for (std::int64_t i = 0; i < count; ++i) {
        step(x);
        values[i] = x[0];
    }
    state = x;
}

// --- One body for every form: R registers of W lanes each ---
//
// A form says how many lanes its registers hold (width) and how many registers it keeps in flight
// (registers), how it multiplies the low halves of a register's words by a constant, and how it
// stores a group: four registers of sums, the values of four steps, into each lane's stretch.

// The sum of a step from the last four sums, the newest first: the three older values' products
// first, then the carry, the newest value's product last, so that the path from one sum to the
// next is one multiplication and one addition.
template <typename Form>
TARVIX_INLINE_EVERYWHERE void sumOfStep(WideWords<Form::width>& sum,
                                        const WideWords<Form::width>& newest,
                                        const WideWords<Form::width>& second,
                                        const WideWords<Form::width>& third,
                                        const WideWords<Form::width>& oldest) {
    WideWords<Form::width> older;
    WideWords<Form::width> product;
    Form::multiply(older, oldest, a4);
    Form::multiply(product, third, a3);
    older += product;
    Form::multiply(product, second, a2);
    older += product;
    older += newest >> 32;
    Form::multiply(product, newest, a1);
    sum = older + product;
}

template <typename Form, Stores stores>
TARVIX_INLINE_EVERYWHERE void fillInLanes(Words& state, std::uint32_t* values, std::int64_t count) {
    constexpr int width = Form::width;
    constexpr int registers = Form::registers;
    constexpr int lanes = registers * width;
    const std::int64_t steps = count / lanes / stepsPerGroup * stepsPerGroup;

    // The lanes' first states, each `steps` after the one before: the newest value's word holds
    // the carry in its high half, as a sum does.
    std::uint64_t newest[lanes];
    std::uint64_t second[lanes];
    std::uint64_t third[lanes];
    std::uint64_t oldest[lanes];
    const JumpAhead toNextLane(static_cast<std::uint64_t>(steps));
    Words start = state;
    for (int lane = 0; lane < lanes; ++lane) {
        if (lane > 0) {
            start = toNextLane.from(start);
        }
        newest[lane] = start[0] | std::uint64_t{start[4]} << 32;
        second[lane] = start[1];
        third[lane] = start[2];
        oldest[lane] = start[3];
    }
    WideWords<width> x0[registers];
    WideWords<width> x1[registers];
    WideWords<width> x2[registers];
    WideWords<width> x3[registers];
    std::memcpy(x0, newest, sizeof x0);
    std::memcpy(x1, second, sizeof x1);
    std::memcpy(x2, third, sizeof x2);
    std::memcpy(x3, oldest, sizeof x3);

    for (std::int64_t done = 0; done < steps; done += stepsPerGroup) {
#pragma GCC unroll 4
        for (int r = 0; r < registers; ++r) {
            WideWords<width> sums[stepsPerGroup];
            sumOfStep<Form>(sums[0], x0[r], x1[r], x2[r], x3[r]);
            sumOfStep<Form>(sums[1], sums[0], x0[r], x1[r], x2[r]);
            sumOfStep<Form>(sums[2], sums[1], sums[0], x0[r], x1[r]);
            sumOfStep<Form>(sums[3], sums[2], sums[1], sums[0], x0[r]);
            Form::template storeGroup<stores>(values + r * width * steps + done, steps, sums);
            x3[r] = sums[0];
            x2[r] = sums[1];
            x1[r] = sums[2];
            x0[r] = sums[3];
        }
    }

    std::memcpy(newest, x0, sizeof x0);
    std::memcpy(second, x1, sizeof x1);
    std::memcpy(third, x2, sizeof x2);
    std::memcpy(oldest, x3, sizeof x3);
    constexpr int last = lanes - 1;
    state = {static_cast<std::uint32_t>(newest[last]), static_cast<std::uint32_t>(second[last]),
             static_cast<std::uint32_t>(third[last]), static_cast<std::uint32_t>(oldest[last]),
             static_cast<std::uint32_t>(newest[last] >> 32)};
    fillOneByOne(state, values + lanes * steps, count - lanes * steps);
}

// Lanes where the buffer is long enough for them, past the cache as `stores` says for the forms
// that have streaming stores, whose stores need 16-byte alignment.
template <typename Form>
TARVIX_INLINE_EVERYWHERE void fillInForm(Stores stores, Words& state, std::uint32_t* values,
                                         std::int64_t count) {
    if (count < Form::registers * Form::width * fewestStepsPerLane) {
        fillOneByOne(state, values, count);
        return;
    }
    if constexpr (Form::streams) {
        if (stores == Stores::streaming) {
            const std::int64_t head =
                vectors::elementsBeforeAlignment(values, sizeof *values, 16, count);
            fillOneByOne(state, values, head);
            fillInLanes<Form, Stores::streaming>(state, values + head, count - head);
            vectors::endStreaming();
            return;
        }
    }
    fillInLanes<Form, Stores::cached>(state, values, count);
}

// --- Scalar: three lanes in general-purpose registers ---

struct ScalarLanes {
    static constexpr int width = 1;
    static constexpr int registers = 3;
    static constexpr bool streams = false;

    TARVIX_INLINE_EVERYWHERE static void multiply(std::uint64_t& product,
                                                  const std::uint64_t& words,
                                                  std::uint64_t factor) {
        product = (words & 0xFFFFFFFFu) * factor;
    }

    template <Stores>
    TARVIX_INLINE_EVERYWHERE static void storeGroup(std::uint32_t* out, std::int64_t /*stride*/,
                                                    const std::uint64_t* sums) {
#pragma GCC unroll 4
        for (int i = 0; i < stepsPerGroup; ++i) {
            out[i] = static_cast<std::uint32_t>(sums[i]);
        }
    }
};

// --- SSE2 (three registers of two lanes) and AVX2 (two registers of four) ---
//
// The counts of registers were the fastest measured: one more or one less of AVX2's, whose four
// words per lane then no longer fit in the sixteen registers or leave the multiplier waiting, took
// 1.4 to 1.6 times as long; two of SSE2's 1.2 times, four about as long as three.
//
// The multiplication of the low halves is one instruction; SSE2 and AVX2 have no other that
// multiplies 64-bit words. A group's transposition puts the values of two steps side by side
// within each 64-bit word, then the words of two such registers side by side, so that each lane's
// four values stand in one 128-bit row.

struct Sse2Lanes {
    static constexpr int width = 2;
    static constexpr int registers = 3;
    static constexpr bool streams = true;

    TARVIX_SSE2 static void multiply(WideWords<2>& product, const WideWords<2>& words,
                                     std::uint64_t factor) {
        reinterpret_cast<__m128i&>(product) = _mm_mul_epu32(
            reinterpret_cast<const __m128i&>(words), _mm_set1_epi32(static_cast<int>(factor)));
    }

    template <Stores stores>
    TARVIX_SSE2 static void storeGroup(std::uint32_t* out, std::int64_t stride,
                                       const WideWords<2>* sums) {
        const auto* s = reinterpret_cast<const __m128i*>(sums);
        const __m128i lowHalves = _mm_set_epi32(0, -1, 0, -1);
        const __m128i firstTwo =
            _mm_or_si128(_mm_and_si128(s[0], lowHalves), _mm_slli_epi64(s[1], 32));
        const __m128i lastTwo =
            _mm_or_si128(_mm_and_si128(s[2], lowHalves), _mm_slli_epi64(s[3], 32));
        vectors::storeRegister<stores>(out, _mm_unpacklo_epi64(firstTwo, lastTwo));
        vectors::storeRegister<stores>(out + stride, _mm_unpackhi_epi64(firstTwo, lastTwo));
    }
};

struct Avx2Lanes {
    static constexpr int width = 4;
    static constexpr int registers = 2;
    static constexpr bool streams = true;

    TARVIX_AVX2 static void multiply(WideWords<4>& product, const WideWords<4>& words,
                                     std::uint64_t factor) {
        reinterpret_cast<__m256i&>(product) = _mm256_mul_epu32(
            reinterpret_cast<const __m256i&>(words), _mm256_set1_epi32(static_cast<int>(factor)));
    }

    // Within each 128-bit half the lanes 0 and 1 (2 and 3) come out of the unpacking as rows.
    template <Stores stores>
    TARVIX_AVX2 static void storeGroup(std::uint32_t* out, std::int64_t stride,
                                       const WideWords<4>* sums) {
        const auto* s = reinterpret_cast<const __m256i*>(sums);
        const __m256i firstTwo = _mm256_blend_epi32(s[0], _mm256_slli_epi64(s[1], 32), 0xAA);
        const __m256i lastTwo = _mm256_blend_epi32(s[2], _mm256_slli_epi64(s[3], 32), 0xAA);
        const __m256i evenLanes = _mm256_unpacklo_epi64(firstTwo, lastTwo);
        const __m256i oddLanes = _mm256_unpackhi_epi64(firstTwo, lastTwo);
        vectors::storeRegister<stores>(out, _mm256_castsi256_si128(evenLanes));
        vectors::storeRegister<stores>(out + stride, _mm256_castsi256_si128(oddLanes));
        vectors::storeRegister<stores>(out + 2 * stride, _mm256_extracti128_si256(evenLanes, 1));
        vectors::storeRegister<stores>(out + 3 * stride, _mm256_extracti128_si256(oddLanes, 1));
    }
};

// --- The forms ---

void fillScalar(Stores stores, Words& state, std::uint32_t* values, std::int64_t count) {
    fillInForm<ScalarLanes>(stores, state, values, count);
}

TARVIX_SSE2_FORM void fillSse2(Stores stores, Words& state, std::uint32_t* values,
                               std::int64_t count) {
    fillInForm<Sse2Lanes>(stores, state, values, count);
}

TARVIX_AVX2_FORM void fillAvx2(Stores stores, Words& state, std::uint32_t* values,
                               std::int64_t count) {
    fillInForm<Avx2Lanes>(stores, state, values, count);
}

}  // namespace

void fill(VectorForm form, Stores stores, Words& state, std::uint32_t* values, std::int64_t count) {
    switch (form) {
        case VectorForm::avx2:
            fillAvx2(stores, state, values, count);
            return;
        case VectorForm::sse2:
            fillSse2(stores, state, values, count);
            return;
        case VectorForm::scalar:
            break;
    }
    fillScalar(stores, state, values, count);
}

}  // namespace generators::mwc
