// The widths in which the generators do their bulk work, and the one choice among them that the
// program makes from the processor it runs on.
#pragma once

#include <cstdint>

namespace generators {

// One value at a time, 128 bits at a time in SSE2's registers, or 256 bits at a time in AVX2's.
// Each form is a subset of the next: a processor that runs a form runs every narrower one. Every
// form of a generator yields the same values.
enum class VectorForm { scalar, sse2, avx2 };

// The widest form that this processor and its operating system run. Asked once, before main, so
// that no test's made-up processor answers in its place; the generators use it for all their
// bulk work. The form functions take the form as an argument, so that tests can call each form
// that the processor runs.
VectorForm widestVectorForm();

// How a fill's stores reach its buffer: through the cache, or past it with the streaming stores
// of the vector forms (the scalar form stores through the cache either way). A fill of a buffer
// much larger than the caches streams: an ordinary store first reads its cache line from memory,
// only to overwrite it, and evicts lines that others still need. Every store kind yields the same
// values.
enum class Stores { cached, streaming };

// Buffers larger than this are stored past the cache: the last-level cache of the build machine
// (32 MiB, shared by its cores). Smaller ones stay in it with ordinary stores, their values there
// for whoever reads them next; from 48 MiB on streaming was the faster for every form that has it
// (docs/performance.md).
inline constexpr std::int64_t cachedUpToBytes = std::int64_t{32} << 20;

// The stores for a fill of `bytes`.
constexpr Stores storesFor(std::int64_t bytes) {
    return bytes > cachedUpToBytes ? Stores::streaming : Stores::cached;
}

}  // namespace generators
