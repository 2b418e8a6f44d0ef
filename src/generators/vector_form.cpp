/*
 * Tests AVX2 before SSE2, so the widest form wins, and keeps the answer for later calls.
 */
#include "generators/vector_form.h"

#include "platform/processor.h"

namespace generators {
namespace {

VectorForm askProcessor() {
    const platform::VectorSupport support = platform::vectorSupport();
    if (support.avx2) {
        return VectorForm::avx2;
    }
    return support.sse2 ? VectorForm::sse2 : VectorForm::scalar;
}

// Reads as zero, which is scalar, until this initialiser has run.
const VectorForm processorForm = askProcessor();

}  // namespace

VectorForm widestVectorForm() {
    return processorForm;
}

}  // namespace generators
