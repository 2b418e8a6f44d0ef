#include "generators/mersenne_twister_forms.h"

#include <immintrin.h>

#include <algorithm>

#include "generators/vector_targets.h"

namespace generators::twister {
namespace {

constexpr int back = stateSize - shift;  // 227: from here on the partner is a new word

// The new word from the word's upper bit, its successor's lower bits and its partner. The matrix
// enters for an odd combined word through a mask, which selects what the table {0, matrix} indexed
// by the low bit would.
constexpr std::uint32_t twist(std::uint32_t word, std::uint32_t successor, std::uint32_t partner) {
    const std::uint32_t y = (word & upperMask) | (successor & lowerMask);
    return partner ^ (y >> 1) ^ ((0u - (y & 1u)) & matrix);
}

TARVIX_INLINE_EVERYWHERE void temperScalar(const std::uint32_t* words, std::uint32_t* values,
                                           std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        values[i] = temper(words[i]);
    }
}

// The words of the first part from `from` on (to 226), and of the second part with the last word.
template <int from>
TARVIX_INLINE_EVERYWHERE void twistFirstPartFrom(std::uint32_t* s) {
    for (int i = from; i < back; ++i) {
        s[i] = twist(s[i], s[i + 1], s[i + shift]);
    }
}

template <int from>
TARVIX_INLINE_EVERYWHERE void twistSecondPartFrom(std::uint32_t* s) {
    for (int i = from; i < stateSize - 1; ++i) {
        s[i] = twist(s[i], s[i + 1], s[i - back]);
    }
    s[stateSize - 1] = twist(s[stateSize - 1], s[0], s[stateSize - 1 - back]);
}

// Where the full groups of `width` words end in the first and in the second part.
constexpr int firstPartGroupsEnd(int width) {
    return back / width * width;
}
constexpr int secondPartGroupsEnd(int width) {
    return back + (stateSize - 1 - back) / width * width;
}

// The twist, in place and in increasing order, one word at a time. Split into the words whose
// partner 397 ahead is still old, those whose partner 227 behind is already new, and the last
// word, which takes its lower bits from the new word 0: the results of one loop taken modulo 624.
// The vector forms take the same parts, several neighbouring words at once, and leave the words
// after their last full group to these loops; within a part no word of a group depends on another
// word of the same group.
void regenerateScalar(std::uint32_t* s) {
    twistFirstPartFrom<0>(s);
    twistSecondPartFrom<back>(s);
}

// --- SSE2: four words at a time ---

TARVIX_SSE2_INLINE __m128i load4(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

TARVIX_SSE2_INLINE void store4(std::uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

TARVIX_SSE2_INLINE __m128i twist4(__m128i word, __m128i successor, __m128i partner) {
    const __m128i y =
        _mm_or_si128(_mm_and_si128(word, _mm_set1_epi32(static_cast<int>(upperMask))),
                     _mm_and_si128(successor, _mm_set1_epi32(static_cast<int>(lowerMask))));
    // All ones where y is odd: the low bit moved to the top and spread by the arithmetic shift.
    const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
    const __m128i matrixIfOdd = _mm_and_si128(odd, _mm_set1_epi32(static_cast<int>(matrix)));
    return _mm_xor_si128(_mm_xor_si128(partner, _mm_srli_epi32(y, 1)), matrixIfOdd);
}

TARVIX_SSE2_INLINE __m128i temper4(__m128i y) {
    y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
    y = _mm_xor_si128(
        y, _mm_and_si128(_mm_slli_epi32(y, 7), _mm_set1_epi32(static_cast<int>(0x9D2C5680u))));
    y = _mm_xor_si128(
        y, _mm_and_si128(_mm_slli_epi32(y, 15), _mm_set1_epi32(static_cast<int>(0xEFC60000u))));
    return _mm_xor_si128(y, _mm_srli_epi32(y, 18));
}

TARVIX_SSE2_INLINE void regenerateSse2Inline(std::uint32_t* s) {
    for (int i = 0; i < firstPartGroupsEnd(4); i += 4) {
        store4(s + i, twist4(load4(s + i), load4(s + i + 1), load4(s + i + shift)));
    }
    twistFirstPartFrom<firstPartGroupsEnd(4)>(s);
    for (int i = back; i < secondPartGroupsEnd(4); i += 4) {
        store4(s + i, twist4(load4(s + i), load4(s + i + 1), load4(s + i - back)));
    }
    twistSecondPartFrom<secondPartGroupsEnd(4)>(s);
}

TARVIX_SSE2_INLINE void temperSse2(const std::uint32_t* words, std::uint32_t* values,
                                   std::int64_t count) {
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        store4(values + i, temper4(load4(words + i)));
    }
    temperScalar(words + i, values + i, count - i);
}

TARVIX_SSE2 void regenerateSse2(std::uint32_t* s) {
    regenerateSse2Inline(s);
}

// --- AVX2: eight words at a time ---

TARVIX_AVX2_INLINE __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TARVIX_AVX2_INLINE void store8(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

TARVIX_AVX2_INLINE __m256i twist8(__m256i word, __m256i successor, __m256i partner) {
    const __m256i y = _mm256_or_si256(
        _mm256_and_si256(word, _mm256_set1_epi32(static_cast<int>(upperMask))),
        _mm256_and_si256(successor, _mm256_set1_epi32(static_cast<int>(lowerMask))));
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    const __m256i matrixIfOdd = _mm256_and_si256(odd, _mm256_set1_epi32(static_cast<int>(matrix)));
    return _mm256_xor_si256(_mm256_xor_si256(partner, _mm256_srli_epi32(y, 1)), matrixIfOdd);
}

TARVIX_AVX2_INLINE __m256i temper8(__m256i y) {
    y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
    y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7),
                                             _mm256_set1_epi32(static_cast<int>(0x9D2C5680u))));
    y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15),
                                             _mm256_set1_epi32(static_cast<int>(0xEFC60000u))));
    return _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
}

TARVIX_AVX2_INLINE void regenerateAvx2Inline(std::uint32_t* s) {
    for (int i = 0; i < firstPartGroupsEnd(8); i += 8) {
        store8(s + i, twist8(load8(s + i), load8(s + i + 1), load8(s + i + shift)));
    }
    twistFirstPartFrom<firstPartGroupsEnd(8)>(s);
    for (int i = back; i < secondPartGroupsEnd(8); i += 8) {
        store8(s + i, twist8(load8(s + i), load8(s + i + 1), load8(s + i - back)));
    }
    twistSecondPartFrom<secondPartGroupsEnd(8)>(s);
}

// The groups left over after the last full eight go through SSE2, which every processor with AVX2
// has, and the rest one by one.
TARVIX_AVX2_INLINE void temperAvx2(const std::uint32_t* words, std::uint32_t* values,
                                   std::int64_t count) {
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        store8(values + i, temper8(load8(words + i)));
    }
    temperSse2(words + i, values + i, count - i);
}

TARVIX_AVX2 void regenerateAvx2(std::uint32_t* s) {
    regenerateAvx2Inline(s);
}

TARVIX_SSE2 void temperSse2Words(const std::uint32_t* words, std::uint32_t* values,
                                 std::int64_t count) {
    temperSse2(words, values, count);
}

TARVIX_AVX2 void temperAvx2Words(const std::uint32_t* words, std::uint32_t* values,
                                 std::int64_t count) {
    temperAvx2(words, values, count);
}

// --- Drawing a range: whole stretches of the block at a time ---

using Regeneration = void (*)(std::uint32_t*);
using Tempering = void (*)(const std::uint32_t*, std::uint32_t*, std::int64_t);

// One call of each form's functions per stretch of up to 624 words, so the calls cost nothing.
template <Regeneration regenerateBlock, Tempering temperWords>
std::int32_t drawWith(std::uint32_t* block, std::int32_t index, std::uint32_t* values,
                      std::int64_t count) {
    while (count > 0) {
        if (index == stateSize) {
            regenerateBlock(block);
            index = 0;
        }
        const std::int64_t taken = std::min<std::int64_t>(stateSize - index, count);
        temperWords(block + index, values, taken);
        index += static_cast<std::int32_t>(taken);
        values += taken;
        count -= taken;
    }
    return index;
}

}  // namespace

void regenerate(VectorForm form, std::uint32_t* block) {
    switch (form) {
        case VectorForm::avx2:
            regenerateAvx2(block);
            return;
        case VectorForm::sse2:
            regenerateSse2(block);
            return;
        case VectorForm::scalar:
            regenerateScalar(block);
            return;
    }
}

std::int32_t draw(VectorForm form, std::uint32_t* block, std::int32_t index, std::uint32_t* values,
                  std::int64_t count) {
    switch (form) {
        case VectorForm::avx2:
            return drawWith<regenerateAvx2, temperAvx2Words>(block, index, values, count);
        case VectorForm::sse2:
            return drawWith<regenerateSse2, temperSse2Words>(block, index, values, count);
        case VectorForm::scalar:
            break;
    }
    return drawWith<regenerateScalar, temperScalar>(block, index, values, count);
}

}  // namespace generators::twister
