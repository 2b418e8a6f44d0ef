// Marsaglia's multiply-with-carry fill in three forms: lanes in general-purpose registers, in
// SSE2's registers and in AVX2's. Every form stores exactly the values that the recurrence yields
// one step after the other; the generator uses the widest form that the processor runs
// (widestVectorForm).
#pragma once

#include <cstdint>

#include "generators/mwc_jump.h"
#include "generators/vector_form.h"

namespace generators::mwc {

// Stores the values of the next `count` steps from `state` in `values`, first to last, as `stores`
// says, and leaves `state` where those steps leave it. `form` must be one that the processor
// runs.
void fill(VectorForm form, Stores stores, Words& state, std::uint32_t* values, std::int64_t count);

}  // namespace generators::mwc
