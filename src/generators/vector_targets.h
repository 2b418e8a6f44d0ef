// The target attributes of the vector forms, for the files that hold them.
//
// The program is built for the baseline instruction set, so the vector forms enable their
// instructions per function. A vector form's helpers carry the same target and are always inlined
// into it, so that no vector value is passed through memory between functions, and code that
// every form shares is always inlined into each, so that it is compiled with the form's own
// encoding: a call out of 256-bit code into code of the baseline instruction set would pay for the
// switch between the two encodings.
#pragma once

#define TARVIX_SSE2 __attribute__((target("sse2")))
#define TARVIX_AVX2 __attribute__((target("avx2")))
#define TARVIX_SSE2_INLINE __attribute__((target("sse2"), always_inline)) inline
#define TARVIX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define TARVIX_INLINE_EVERYWHERE __attribute__((always_inline)) inline
