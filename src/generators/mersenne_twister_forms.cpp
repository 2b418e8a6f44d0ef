#include "generators/mersenne_twister_forms.h"

#include <algorithm>

#include "generators/vector_targets.h"

namespace generators::twister {
namespace {

using vectors::Words;

constexpr int back = stateSize - shift;  // 227: from here on the partner is a new word

// The new words of W neighbouring words, in place: each from its upper bit, its successor's lower
// bits and its partner. The matrix enters for an odd combined word through a mask, which selects
// what the table {0, matrix} indexed by the low bit would.
template <int W>
TARVIX_INLINE_EVERYWHERE void twistGroup(std::uint32_t* words, const std::uint32_t* successors,
                                         const std::uint32_t* partners) {
    Words<W> word, successor, partner;
    vectors::loadWords(word, words);
    vectors::loadWords(successor, successors);
    vectors::loadWords(partner, partners);
    const Words<W> y = (word & upperMask) | (successor & lowerMask);
    const Words<W> twisted = partner ^ (y >> 1) ^ ((0u - (y & 1u)) & matrix);
    vectors::storeWords(words, twisted);
}

// The words from `from` to before `to`, whose partners stand `partnerOffset` words away: groups of
// W at a time, the words after the last full group one by one. Within a part no word of a group
// depends on another word of the same group.
template <int W, int from, int to, int partnerOffset>
TARVIX_INLINE_EVERYWHERE void twistPart(std::uint32_t* s) {
    constexpr int groupsEnd = from + (to - from) / W * W;
    for (int i = from; i < groupsEnd; i += W) {
        twistGroup<W>(s + i, s + i + 1, s + i + partnerOffset);
    }
    for (int i = groupsEnd; i < to; ++i) {
        twistGroup<1>(s + i, s + i + 1, s + i + partnerOffset);
    }
}

// The twist, in place and in increasing order. Split into the words whose partner 397 ahead is
// still old, those whose partner 227 behind is already new, and the last word, which takes its
// lower bits from the new word 0: the results of one loop taken modulo 624.
template <int W>
TARVIX_INLINE_EVERYWHERE void regenerateInGroups(std::uint32_t* s) {
    twistPart<W, 0, back, shift>(s);
    twistPart<W, back, stateSize - 1, -back>(s);
    twistGroup<1>(s + stateSize - 1, s, s + stateSize - 1 - back);
}

// Tempers `count` words into `values`: groups of W at a time, then the words left in groups of
// each narrower width that follows, widest first. Streaming groups need an address aligned to
// their register: the words before it go one by one, and the narrower groups store as usual.
template <Stores stores, int W, int... Narrower>
TARVIX_INLINE_EVERYWHERE void temperInGroups(const std::uint32_t* words, std::uint32_t* values,
                                             std::int64_t count) {
    std::int64_t i = 0;
    if constexpr (stores == Stores::streaming) {
        const std::int64_t head =
            vectors::elementsBeforeAlignment(values, sizeof *values, sizeof(Words<W>), count);
        for (; i < head; ++i) {
            values[i] = temper(words[i]);
        }
    }
    for (; i + W <= count; i += W) {
        Words<W> group;
        vectors::loadWords(group, words + i);
        temperInPlace(group);
        vectors::storeRegister<stores>(values + i, group);
    }
    if constexpr (sizeof...(Narrower) > 0) {
        temperInGroups<Stores::cached, Narrower...>(words + i, values + i, count - i);
    }
}

// --- The forms: one word at a time, four with SSE2, eight with AVX2 ---

void regenerateScalar(std::uint32_t* s) {
    regenerateInGroups<1>(s);
}

TARVIX_SSE2_FORM void regenerateSse2(std::uint32_t* s) {
    regenerateInGroups<4>(s);
}

TARVIX_AVX2_FORM void regenerateAvx2(std::uint32_t* s) {
    regenerateInGroups<8>(s);
}

void temperScalar(const std::uint32_t* words, std::uint32_t* values, std::int64_t count) {
    temperInGroups<Stores::cached, 1>(words, values, count);
}

template <Stores stores>
TARVIX_SSE2_FORM void temperSse2(const std::uint32_t* words, std::uint32_t* values,
                                 std::int64_t count) {
    temperInGroups<stores, 4, 1>(words, values, count);
}

// The words left after the last full eight go in fours, which every processor with AVX2 has.
template <Stores stores>
TARVIX_AVX2_FORM void temperAvx2(const std::uint32_t* words, std::uint32_t* values,
                                 std::int64_t count) {
    temperInGroups<stores, 8, 4, 1>(words, values, count);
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

// A range drawn past the cache, ending once its values are in memory.
template <Regeneration regenerateBlock, Tempering temperWords>
TARVIX_SSE2 std::int32_t drawStreaming(std::uint32_t* block, std::int32_t index,
                                       std::uint32_t* values, std::int64_t count) {
    index = drawWith<regenerateBlock, temperWords>(block, index, values, count);
    vectors::endStreaming();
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

std::int32_t draw(VectorForm form, Stores stores, std::uint32_t* block, std::int32_t index,
                  std::uint32_t* values, std::int64_t count) {
    const bool streaming = stores == Stores::streaming;
    switch (form) {
        case VectorForm::avx2:
            return streaming ? drawStreaming<regenerateAvx2, temperAvx2<Stores::streaming>>(
                                   block, index, values, count)
                             : drawWith<regenerateAvx2, temperAvx2<Stores::cached>>(block, index,
                                                                                    values, count);
        case VectorForm::sse2:
            return streaming ? drawStreaming<regenerateSse2, temperSse2<Stores::streaming>>(
                                   block, index, values, count)
                             : drawWith<regenerateSse2, temperSse2<Stores::cached>>(block, index,
                                                                                    values, count);
        case VectorForm::scalar:
            break;
    }
    return drawWith<regenerateScalar, temperScalar>(block, index, values, count);
}

}  // namespace generators::twister
