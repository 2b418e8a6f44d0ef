// The widths in which the generators do their bulk work, and the one choice among them that the
// program makes from the processor it runs on.
#pragma once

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

}  // namespace generators
