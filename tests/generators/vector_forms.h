// The generators' vector forms as test parameters: each case runs in one form, called directly,
// and is skipped where the processor lacks that form, as the test itself reads the processor. Its
// case name and its skip message name the form ("Avx2", "this processor lacks the form Avx2"),
// which the emulated processors' test reads.
//
// Every suite of such cases is instantiated with INSTANTIATE_FORM_SUITE, under the one name
// formSuites, by which the emulated processors' test runs them all: a case of a suite instantiated
// otherwise fails, so that no form suite can escape the emulated processors.
#pragma once

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "generators/vector_form.h"

#define INSTANTIATE_FORM_SUITE(suite, ...) INSTANTIATE_TEST_SUITE_P(InEveryForm, suite, __VA_ARGS__)

namespace testsupport {

// The name under which INSTANTIATE_FORM_SUITE instantiates: a suite's full name begins with it.
inline constexpr const char* formSuites = "InEveryForm";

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

// The processor's own answer, read here rather than through the product's detection, so that a
// fault in that detection cannot hide a form from its tests: SSE2 from CPUID leaf 1 (EDX bit 26);
// AVX2 from leaf 7 (EBX bit 5), with AVX (leaf 1, ECX bit 28) and an operating system that saves
// the 256-bit registers (OSXSAVE, ECX bit 27, and XCR0's bits 1 and 2).
struct ProcessorFlags {
    bool sse2 = false;
    bool avx2 = false;
};

inline ProcessorFlags readProcessorFlags() {
    ProcessorFlags flags;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return flags;
    }
    flags.sse2 = (edx >> 26 & 1u) != 0;
    const bool avx = (ecx >> 28 & 1u) != 0;
    const bool osSavesRegisters = (ecx >> 27 & 1u) != 0;
    if (!avx || !osSavesRegisters) {
        return flags;
    }
    std::uint32_t xcr0 = 0;
    std::uint32_t xcr0High = 0;
    asm volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 6u) != 6u || __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return flags;
    }
    flags.avx2 = (ebx >> 5 & 1u) != 0;
    return flags;
}

inline bool processorHas(generators::VectorForm form) {
    static const ProcessorFlags flags = readProcessorFlags();
    switch (form) {
        case generators::VectorForm::scalar:
            return true;
        case generators::VectorForm::sse2:
            return flags.sse2;
        case generators::VectorForm::avx2:
            return flags.avx2;
    }
    return false;
}

// Fails the running case unless its suite was instantiated with INSTANTIATE_FORM_SUITE.
inline void expectAmongFormSuites() {
    const std::string suite =
        ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    EXPECT_EQ(suite.rfind(std::string(formSuites) + "/", 0), 0u)
        << suite << ": instantiate it with INSTANTIATE_FORM_SUITE, so that the emulated "
        << "processors run it";
}

// A fixture whose cases run in one form each. Call requireForm in SetUp.
template <typename Param>
class InOneForm : public ::testing::TestWithParam<Param> {
  protected:
    void requireForm(generators::VectorForm form) {
        form_ = form;
        expectAmongFormSuites();
        if (!processorHas(form)) {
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
