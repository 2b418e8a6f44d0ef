#include "generators/congruential_forms.h"

#include <immintrin.h>

#include <array>
#include <cstring>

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

// --- One body for every form: eight registers of W words each, 8 W lanes ---
//
// A group takes the bytes (bits 11 to 18) of the eight registers' words, the bytes of four
// registers in one store of 4 W bytes. A form says how many words its registers hold, where in its
// group the byte of each lane lands, how it stores four registers' bytes and how it multiplies a
// register's words. Each lane starts at the state of the byte that lands in its place.

constexpr int registersPerGroup = 8;

// The lanes' first states, register after register.
template <typename Form>
constexpr auto laneStarts(std::uint64_t state) {
    constexpr int lanes = registersPerGroup * Form::words;
    const auto byPlace = statesAfterEachStep<lanes>(state);
    std::array<std::uint32_t, lanes> starts{};
    for (int r = 0; r < registersPerGroup; ++r) {
        for (int word = 0; word < Form::words; ++word) {
            starts[static_cast<std::size_t>(r * Form::words + word)] =
                byPlace[static_cast<std::size_t>(Form::placeOfLane(r, word))];
        }
    }
    return starts;
}

template <typename Form, Stores stores>
TARVIX_INLINE_EVERYWHERE std::uint64_t fillInLanes(std::uint64_t state, std::uint8_t* bytes,
                                                   std::int64_t count) {
    constexpr int words = Form::words;
    constexpr int groupBytes = registersPerGroup * words;
    const std::int64_t groups = count / groupBytes;
    if (groups == 0) {
        return fillOneByOne(state, bytes, count);
    }
    const auto starts = laneStarts<Form>(state);
    vectors::Words<words> lanes[registersPerGroup];
    std::memcpy(lanes, starts.data(), sizeof lanes);
    constexpr std::uint32_t groupAhead = multiplierPower(groupBytes);
    for (std::int64_t group = 0; group < groups; ++group) {
        std::uint8_t* out = bytes + group * groupBytes;
        Form::template storeBytes<stores>(out, lanes);
        Form::template storeBytes<stores>(out + 4 * words, lanes + 4);
#pragma GCC unroll 8
        for (int r = 0; r < registersPerGroup; ++r) {
            Form::multiply(lanes[r], groupAhead);
        }
    }
    return finishOneByOne(state, groups * groupBytes, bytes, count);
}

// Past the cache, for the forms that have streaming stores: the bytes before the first address
// aligned to a register one by one, the lanes from there.
template <typename Form>
TARVIX_INLINE_EVERYWHERE std::uint64_t fillInForm(Stores stores, std::uint64_t state,
                                                  std::uint8_t* bytes, std::int64_t count) {
    if constexpr (Form::streams) {
        if (stores == Stores::streaming) {
            const std::int64_t head =
                vectors::elementsBeforeAlignment(bytes, 1, 4 * Form::words, count);
            state = fillOneByOne(state, bytes, head);
            state = fillInLanes<Form, Stores::streaming>(state, bytes + head, count - head);
            vectors::endStreaming();
            return state;
        }
    }
    return fillInLanes<Form, Stores::cached>(state, bytes, count);
}

// --- Scalar: eight lanes in general-purpose registers, in the order of their bytes ---

struct ScalarLanes {
    static constexpr int words = 1;
    static constexpr bool streams = false;

    static constexpr int placeOfLane(int r, int /*word*/) { return r; }

    TARVIX_INLINE_EVERYWHERE static void multiply(std::uint32_t& lane, std::uint32_t factor) {
        lane *= factor;
    }

    template <Stores>
    TARVIX_INLINE_EVERYWHERE static void storeBytes(std::uint8_t* out, const std::uint32_t* lanes) {
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
            out[r] = byteOf(lanes[r]);
        }
    }
};

// --- SSE2 (32 lanes) and AVX2 (64 lanes) ---
//
// The bytes of four registers are packed into one register of bytes with two packing steps that
// keep every value (each is below 256). The packing instructions work within 128-bit halves: of
// four registers a, b, c, d, the bytes come out as a's first four words, b's, c's, d's, then the
// same of their next four words.

template <Stores stores>
TARVIX_SSE2 void storePacked(std::uint8_t* out, const vectors::Words<4>* laneBytes) {
    const auto* w = reinterpret_cast<const __m128i*>(laneBytes);
    vectors::storeRegister<stores>(
        out, _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3])));
}

template <Stores stores>
TARVIX_AVX2 void storePacked(std::uint8_t* out, const vectors::Words<8>* laneBytes) {
    const auto* w = reinterpret_cast<const __m256i*>(laneBytes);
    vectors::storeRegister<stores>(
        out, _mm256_packus_epi16(_mm256_packs_epi32(w[0], w[1]), _mm256_packs_epi32(w[2], w[3])));
}

template <int W>
struct PackedLanes {
    static constexpr int words = W;
    static constexpr bool streams = true;

    static constexpr int placeOfLane(int r, int word) {
        return r / 4 * 4 * W + 16 * (word / 4) + 4 * (r % 4) + word % 4;
    }

    template <Stores stores>
    TARVIX_INLINE_EVERYWHERE static void storeBytes(std::uint8_t* out,
                                                    const vectors::Words<W>* lanes) {
        vectors::Words<W> laneBytes[4];
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
            laneBytes[r] = (lanes[r] >> 11) & 0xFFu;
        }
        storePacked<stores>(out, laneBytes);
    }
};

struct Sse2Lanes : PackedLanes<4> {
    // SSE2 multiplies the even words only, into 64-bit products: the odd words move to even places
    // for a second multiplication, and the low halves of the four products return to their order.
    TARVIX_SSE2 static void multiply(vectors::Words<4>& lanes, std::uint32_t factor) {
        auto& w = reinterpret_cast<__m128i&>(lanes);
        const __m128i f = _mm_set1_epi32(static_cast<int>(factor));
        const __m128i even = _mm_mul_epu32(w, f);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(w, 32), f);
        w = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    }
};

struct Avx2Lanes : PackedLanes<8> {
    TARVIX_AVX2 static void multiply(vectors::Words<8>& lanes, std::uint32_t factor) {
        lanes *= factor;
    }
};

// --- The forms ---

std::uint64_t fillScalar(Stores stores, std::uint64_t state, std::uint8_t* bytes,
                         std::int64_t count) {
    return fillInForm<ScalarLanes>(stores, state, bytes, count);
}

TARVIX_SSE2_FORM std::uint64_t fillSse2(Stores stores, std::uint64_t state, std::uint8_t* bytes,
                                        std::int64_t count) {
    return fillInForm<Sse2Lanes>(stores, state, bytes, count);
}

TARVIX_AVX2_FORM std::uint64_t fillAvx2(Stores stores, std::uint64_t state, std::uint8_t* bytes,
                                        std::int64_t count) {
    return fillInForm<Avx2Lanes>(stores, state, bytes, count);
}

}  // namespace

std::uint64_t fill(VectorForm form, Stores stores, std::uint64_t state, std::uint8_t* bytes,
                   std::int64_t count) {
    switch (form) {
        case VectorForm::avx2:
            return fillAvx2(stores, state, bytes, count);
        case VectorForm::sse2:
            return fillSse2(stores, state, bytes, count);
        case VectorForm::scalar:
            break;
    }
    return fillScalar(stores, state, bytes, count);
}

}  // namespace generators::congruential
