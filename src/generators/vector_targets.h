// How the vector forms are written: one body per algorithm, thin wrappers per target.
//
// The program is built for the baseline instruction set, so the vector forms enable their
// instructions per function. Each algorithm is written once, as a body that is always inlined and
// works on registers of W words (Words<W>, GCC's vector types, a plain word for W = 1). Its
// operators name no instruction set: the compiler turns them into the instructions of the
// function the body is inlined into. A form is a wrapper of one line that gives the body its
// width and its target, so every form runs the same code, compiled with its own encoding.
//
// A step that has no operator (packing words into bytes), or whose operator the compiler would
// turn into slow code (SSE2's multiplication of 32-bit words), is written per target in that
// target's intrinsics. The body, which has no target, cannot force such a step inline: the
// compiler refuses to inline code of a wider instruction set into narrower code. The wrappers
// therefore flatten: once the body is part of the wrapper, every call in it, the target's steps
// included, is inlined there, so that no vector value passes through memory between functions and
// nothing calls out of 256-bit code into code of the baseline instruction set, which would pay for
// the switch between the two encodings.
//
// No function takes or returns a register of words by value: without AVX enabled, the compiler
// warns (-Wpsabi) that vector values would be passed differently, even for a body that is never
// called. Registers go by reference, and from and to memory through loadWords and storeWords.
//
// A fill that stores past the cache (generators::Stores) stores whole registers with the streaming
// stores of its target, and ends with endStreaming, so that every value is in memory, visible to
// every processor, before the fill returns.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "generators/vector_form.h"

// A form: its target, and every call inside it inlined.
#define TARVIX_SSE2_FORM __attribute__((target("sse2"), flatten))
#define TARVIX_AVX2_FORM __attribute__((target("avx2"), flatten))
// A target's own step, which a form inlines by flattening.
#define TARVIX_SSE2 __attribute__((target("sse2"))) inline
#define TARVIX_AVX2 __attribute__((target("avx2"))) inline
// A body, or code that every form shares, always inlined, so that it is compiled with the form's
// own encoding.
#define TARVIX_INLINE_EVERYWHERE __attribute__((always_inline)) inline

namespace generators::vectors {

template <int W>
struct WordsOf {
    // The attribute is dropped from an alias template's own declaration, so it sits here.
    typedef std::uint32_t Type __attribute__((vector_size(4 * W)));
};

template <>
struct WordsOf<1> {
    using Type = std::uint32_t;
};

// W 32-bit words in one register: 1, 4 (SSE2's 128 bits) or 8 (AVX2's 256 bits).
template <int W>
using Words = typename WordsOf<W>::Type;

template <typename Register>
TARVIX_INLINE_EVERYWHERE void loadWords(Register& words, const std::uint32_t* from) {
    std::memcpy(&words, from, sizeof words);
}

template <typename Register>
TARVIX_INLINE_EVERYWHERE void storeWords(std::uint32_t* to, const Register& words) {
    std::memcpy(to, &words, sizeof words);
}

template <int W>
struct WideWordsOf {
    typedef std::uint64_t Type __attribute__((vector_size(8 * W)));
};

template <>
struct WideWordsOf<1> {
    using Type = std::uint64_t;
};

// W 64-bit words in one register: 1, 2 (SSE2) or 4 (AVX2).
template <int W>
using WideWords = typename WideWordsOf<W>::Type;

// The streaming stores of a register, to an address aligned to its size.
TARVIX_SSE2 void streamRegister(void* to, const __m128i& words) {
    _mm_stream_si128(static_cast<__m128i*>(to), words);
}

TARVIX_AVX2 void streamRegister(void* to, const __m256i& words) {
    _mm256_stream_si256(static_cast<__m256i*>(to), words);
}

template <std::size_t Bytes>
struct NativeRegisterOf;

template <>
struct NativeRegisterOf<16> {
    using Type = __m128i;
};

template <>
struct NativeRegisterOf<32> {
    using Type = __m256i;
};

// Stores a register as `stores` says; streaming needs an address aligned to the register's size.
template <Stores stores, typename Register>
TARVIX_INLINE_EVERYWHERE void storeRegister(void* to, const Register& words) {
    if constexpr (stores == Stores::streaming) {
        streamRegister(
            to, reinterpret_cast<const typename NativeRegisterOf<sizeof words>::Type&>(words));
    } else {
        std::memcpy(to, &words, sizeof words);
    }
}

// Waits until every streaming store of the calling thread is in memory: they bypass the order of
// the ordinary stores, so a reader on another processor might otherwise see the buffer without
// them.
TARVIX_SSE2 void endStreaming() {
    _mm_sfence();
}

// The elements of `elementBytes` bytes before `values` reaches an address aligned to `alignment`,
// at most `count`.
inline std::int64_t elementsBeforeAlignment(const void* values, std::int64_t elementBytes,
                                            std::int64_t alignment, std::int64_t count) {
    const auto misalignment =
        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(values) % alignment);
    const std::int64_t elements = misalignment == 0 ? 0 : (alignment - misalignment) / elementBytes;
    return elements < count ? elements : count;
}

}  // namespace generators::vectors
