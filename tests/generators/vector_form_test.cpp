// The program chooses the widest form that the processor has, as the test reads the processor
// itself: on the emulated processors too, where a form that the choice wrongly left out would
// otherwise go untested and unnoticed.
#include "generators/vector_form.h"

#include <gtest/gtest.h>

#include "vector_forms.h"

namespace {

using generators::VectorForm;

class FormChoice : public ::testing::TestWithParam<VectorForm> {};

// For AVX2: the program chooses it exactly where the processor has it.
TEST_P(FormChoice, IsTheProgramsChoiceExactlyWhereItIsTheWidestTheProcessorHas) {
    testsupport::expectAmongFormSuites();
    const VectorForm form = GetParam();
    const bool widest =
        testsupport::processorHas(form) &&
        (form == VectorForm::avx2 ||
         !testsupport::processorHas(static_cast<VectorForm>(static_cast<int>(form) + 1)));
    EXPECT_EQ(generators::widestVectorForm() == form, widest)
        << "the program chose " << testsupport::formName(generators::widestVectorForm());
}

INSTANTIATE_FORM_SUITE(FormChoice, testsupport::everyForm(), testsupport::formCaseName);

}  // namespace
