#include "generators/congruential_forms.h"

#include <immintrin.h>

#include <array>

#include "generators/vector_targets.h"

// The recurrence is serial: each state is the previous one times the multiplier, so one step
// waits for the multiplication before it. Lanes break the chain: L lanes start at the states after
// 1, 2, ..., L steps and each advances by L steps at once, a multiplication by the multiplier's
// L-th power, so that the L multiplications of a group of L bytes are independent of each other.
//
// A byte needs only the state's low 19 bits, and the low bits of a product depend only on the low
// bits of its factors. The lanes therefore compute modulo 2^32 in 32-bit words, which the vector
// registers multiply, instead of modulo 2^31: every bit that a byte uses is the state's own. The
// state after the lanes' bytes comes from one jump over all of them, and the bytes after the last
// whole group from the serial steps.
namespace generators::congruential {
namespace {

// The multiplier to the power `n`, modulo 2^32: by squaring, in a few dozen multiplications.
constexpr std::uint32_t multiplierPower(std::uint64_t n) {
    std::uint32_t power = 1;
    std::uint32_t square = static_cast<std::uint32_t>(multiplier);
    for (; n > 0; n >>= 1) {
        if ((n & 1) != 0) {
            power *= square;
        }
        square *= square;
    }
    return power;
}

// The state after `steps` steps. The power modulo 2^32 is the power modulo 2^31 in every bit
// that the mask keeps.
constexpr std::uint64_t jump(std::uint64_t state, std::uint64_t steps) {
    return (state * multiplierPower(steps)) & modulusMask;
}

// The states after 1, 2, ..., L steps, modulo 2^32: the lanes' first states.
template <int L>
constexpr std::array<std::uint32_t, L> statesAfterEachStep(std::uint64_t state) {
    std::array<std::uint32_t, L> states{};
    auto word = static_cast<std::uint32_t>(state);
    for (std::uint32_t& lane : states) {
        word *= static_cast<std::uint32_t>(multiplier);
        lane = word;
    }
    return states;
}

TARVIX_INLINE_EVERYWHERE std::uint64_t fillOneByOne(std::uint64_t state, std::uint8_t* bytes,
                                                    std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        state = step(state);
        bytes[i] = byteOf(state);
    }
    return state;
}

// After `done` bytes from the lanes: the state that they leave, and the rest one by one.
TARVIX_INLINE_EVERYWHERE std::uint64_t finishOneByOne(std::uint64_t state, std::int64_t done,
                                                      std::uint8_t* bytes, std::int64_t count) {
    return fillOneByOne(jump(state, static_cast<std::uint64_t>(done)), bytes + done, count - done);
}

// --- Scalar: eight lanes in general-purpose registers ---

std::uint64_t fillScalar(std::uint64_t state, std::uint8_t* bytes, std::int64_t count) {
    constexpr int lanes = 8;
    const std::int64_t groups = count / lanes;
    if (groups == 0) {
        return fillOneByOne(state, bytes, count);
    }
    std::array<std::uint32_t, lanes> words = statesAfterEachStep<lanes>(state);
    constexpr std::uint32_t lanesAhead = multiplierPower(lanes);
    for (std::int64_t group = 0; group < groups; ++group) {
        for (int lane = 0; lane < lanes; ++lane) {
            bytes[group * lanes + lane] = byteOf(words[lane]);
            words[lane] *= lanesAhead;
        }
    }
    return finishOneByOne(state, groups * lanes, bytes, count);
}

// --- The vector forms: eight registers of W words each, 8 W lanes ---
//
// A group takes the bytes (bits 11 to 18) of the eight registers' words and packs them, four
// registers into one register of bytes, with two packing steps that keep every value (each is
// below 256). The packing instructions work within 128-bit halves: of four registers a, b, c, d,
// the bytes come out as a's first four words, b's, c's, d's, then the same of their next four
// words. Each lane starts at the state of the byte that lands in its place.

constexpr int registersPerGroup = 8;

// The place in its group of the byte of word `word` of register `r`.
template <int W>
constexpr int placeOfLane(int r, int word) {
    constexpr int bytesPerStore = 4 * W;
    return r / 4 * bytesPerStore + 16 * (word / 4) + 4 * (r % 4) + word % 4;
}

// The lanes' first states, register after register.
template <int W>
constexpr std::array<std::uint32_t, registersPerGroup * W> laneStarts(std::uint64_t state) {
    const auto byPlace = statesAfterEachStep<registersPerGroup * W>(state);
    std::array<std::uint32_t, registersPerGroup * W> starts{};
    for (int r = 0; r < registersPerGroup; ++r) {
        for (int word = 0; word < W; ++word) {
            starts[static_cast<std::size_t>(r * W + word)] =
                byPlace[static_cast<std::size_t>(placeOfLane<W>(r, word))];
        }
    }
    return starts;
}

// --- SSE2: 32 lanes ---

constexpr int sse2Words = 4;

// SSE2 multiplies the even words only, into 64-bit products: the odd words move to even places
// for a second multiplication, and the low halves of the four products return to their order.
TARVIX_SSE2_INLINE __m128i multiplyWords(__m128i words, __m128i factor) {
    const __m128i even = _mm_mul_epu32(words, factor);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(words, 32), factor);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

TARVIX_SSE2_INLINE __m128i bytesOf(__m128i words) {
    return _mm_and_si128(_mm_srli_epi32(words, 11), _mm_set1_epi32(0xFF));
}

TARVIX_SSE2_INLINE __m128i packBytes(const __m128i* words) {
    return _mm_packus_epi16(_mm_packs_epi32(bytesOf(words[0]), bytesOf(words[1])),
                            _mm_packs_epi32(bytesOf(words[2]), bytesOf(words[3])));
}

TARVIX_SSE2 std::uint64_t fillSse2(std::uint64_t state, std::uint8_t* bytes, std::int64_t count) {
    constexpr int groupBytes = registersPerGroup * sse2Words;
    const std::int64_t groups = count / groupBytes;
    if (groups == 0) {
        return fillOneByOne(state, bytes, count);
    }
    const auto starts = laneStarts<sse2Words>(state);
    __m128i lanes[registersPerGroup];
#pragma GCC unroll 8
    for (int r = 0; r < registersPerGroup; ++r) {
        lanes[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts.data() + r * sse2Words));
    }
    constexpr std::uint32_t groupAhead = multiplierPower(groupBytes);
    const __m128i lanesAhead = _mm_set1_epi32(static_cast<int>(groupAhead));
    for (std::int64_t group = 0; group < groups; ++group) {
        std::uint8_t* out = bytes + group * groupBytes;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packBytes(lanes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), packBytes(lanes + 4));
#pragma GCC unroll 8
        for (int r = 0; r < registersPerGroup; ++r) {
            lanes[r] = multiplyWords(lanes[r], lanesAhead);
        }
    }
    return finishOneByOne(state, groups * groupBytes, bytes, count);
}

// --- AVX2: 64 lanes ---

constexpr int avx2Words = 8;

TARVIX_AVX2_INLINE __m256i bytesOf(__m256i words) {
    return _mm256_and_si256(_mm256_srli_epi32(words, 11), _mm256_set1_epi32(0xFF));
}

TARVIX_AVX2_INLINE __m256i packBytes(const __m256i* words) {
    return _mm256_packus_epi16(_mm256_packs_epi32(bytesOf(words[0]), bytesOf(words[1])),
                               _mm256_packs_epi32(bytesOf(words[2]), bytesOf(words[3])));
}

TARVIX_AVX2 std::uint64_t fillAvx2(std::uint64_t state, std::uint8_t* bytes, std::int64_t count) {
    constexpr int groupBytes = registersPerGroup * avx2Words;
    const std::int64_t groups = count / groupBytes;
    if (groups == 0) {
        return fillOneByOne(state, bytes, count);
    }
    const auto starts = laneStarts<avx2Words>(state);
    __m256i lanes[registersPerGroup];
#pragma GCC unroll 8
    for (int r = 0; r < registersPerGroup; ++r) {
        lanes[r] =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts.data() + r * avx2Words));
    }
    constexpr std::uint32_t groupAhead = multiplierPower(groupBytes);
    const __m256i lanesAhead = _mm256_set1_epi32(static_cast<int>(groupAhead));
    for (std::int64_t group = 0; group < groups; ++group) {
        std::uint8_t* out = bytes + group * groupBytes;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packBytes(lanes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), packBytes(lanes + 4));
#pragma GCC unroll 8
        for (int r = 0; r < registersPerGroup; ++r) {
            lanes[r] = _mm256_mullo_epi32(lanes[r], lanesAhead);
        }
    }
    return finishOneByOne(state, groups * groupBytes, bytes, count);
}

}  // namespace

std::uint64_t fill(VectorForm form, std::uint64_t state, std::uint8_t* bytes, std::int64_t count) {
    switch (form) {
        case VectorForm::avx2:
            return fillAvx2(state, bytes, count);
        case VectorForm::sse2:
            return fillSse2(state, bytes, count);
        case VectorForm::scalar:
            break;
    }
    return fillScalar(state, bytes, count);
}

}  // namespace generators::congruential
