// The generators' vector forms as test parameters: each case runs in one form, called directly,
// and is skipped where the processor lacks that form. Its case name and its skip message name the
// form ("Avx2", "this processor lacks the form Avx2"), which the emulated processors' test reads.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "generators/vector_form.h"

namespace testsupport {

inline std::string formName(generators::VectorForm form) {
    switch (form) {
        case generators::VectorForm::scalar:
            return "Scalar";
        case generators::VectorForm::sse2:
            return "Sse2";
        case generators::VectorForm::avx2:
            return "Avx2";
    }
    return "Unknown";
}

inline auto everyForm() {
    using generators::VectorForm;
    return ::testing::Values(VectorForm::scalar, VectorForm::sse2, VectorForm::avx2);
}

inline std::string formCaseName(const ::testing::TestParamInfo<generators::VectorForm>& info) {
    return formName(info.param);
}

// A fixture whose cases run in one form each. Call requireForm in SetUp.
template <typename Param>
class InOneForm : public ::testing::TestWithParam<Param> {
  protected:
    void requireForm(generators::VectorForm form) {
        form_ = form;
        if (!generators::processorRuns(form)) {
            GTEST_SKIP() << "this processor lacks the form " << formName(form);
        }
    }

    generators::VectorForm form() const { return form_; }

  private:
    generators::VectorForm form_ = generators::VectorForm::scalar;
};

}  // namespace testsupport

// gtest names a case's form by this, found next to the type.
namespace generators {
inline void PrintTo(VectorForm form, std::ostream* out) {
    *out << testsupport::formName(form);
}
}  // namespace generators
