// The generators' vector forms (the Mersenne Twister's block work, the lanes of the congruential
// generator and of Marsaglia's) are chosen from the processor: the generators' tests run under
// qemu-user on processors with and without AVX2, and on the baseline x86-64 one. On each, every
// form the processor has must pass its known answers and its comparisons with the plain
// algorithms, exactly the forms it lacks must be skipped, and the program's choice must be the
// processor's widest form. Every form suite runs, by the one name under which they are all
// instantiated (tests/generators/vector_forms.h).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "generators/vector_forms.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

using testsupport::PrintTo;

struct ProcessorCase {
    const char* name;
    std::string cpu;
    bool hasAvx2;
};
class EmulatedVectorForms : public ::testing::TestWithParam<ProcessorCase> {
  protected:
    testsupport::ProcessResult runFormSuites(const std::string& program) {
        const std::vector<std::string> arguments = {
            "-cpu", GetParam().cpu, program,
            "--gtest_filter=" + std::string(testsupport::formSuites) + "/*"};
        return testsupport::runProcess(TARVIX_QEMU_X86_64, arguments,
                                       testsupport::inDirectory(directory_.path()));
    }

    testsupport::TemporaryDirectory directory_;
};

TEST_P(EmulatedVectorForms, EveryFormOfTheProcessorPassesAndOnlyThoseItLacksAreSkipped) {
    const auto result = runFormSuites(SOFTWARE_GENERATORS_TEST);
    ASSERT_EQ(result.exitCode, 0) << testsupport::childTestReport(result);
    EXPECT_EQ(result.standardOutput.find("[  PASSED  ] 0 tests"), std::string::npos)
        << testsupport::childTestReport(result);
    EXPECT_EQ(result.standardOutput.find("lacks the form Scalar"), std::string::npos);
    EXPECT_EQ(result.standardOutput.find("lacks the form Sse2"), std::string::npos);
    EXPECT_EQ(result.standardOutput.find("lacks the form Avx2") == std::string::npos,
              GetParam().hasAvx2)
        << testsupport::childTestReport(result);
}

// The other program of the generators' tests holds no form suite today; one added there runs
// here as well.
TEST_P(EmulatedVectorForms, TheFormSuitesOfTheOtherGeneratorTestsPassToo) {
    const auto result = runFormSuites(ADDED_GENERATORS_TEST);
    EXPECT_EQ(result.exitCode, 0) << testsupport::childTestReport(result);
}

// The child's skipped cases must not turn this test's failure into a skip in ctest's summary.
TEST(ChildTestReport, ShowsTheChildsSkippedCasesInAFormThatCtestDoesNotTakeForASkip) {
    const testsupport::ProcessResult child{
        1, "[  SKIPPED ] Forms/A.B/Avx2 (0 ms)\n[  SKIPPED ] 1 test, listed below:\n",
        "[  SKIPPED ] on standard error\n"};
    const std::string report = testsupport::childTestReport(child);
    EXPECT_EQ(report.find("[  SKIPPED ]"), std::string::npos) << report;
    EXPECT_NE(report.find("[  skipped ] Forms/A.B/Avx2 (0 ms)"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Processors, EmulatedVectorForms,
                         ::testing::Values(ProcessorCase{"WithAvx2", "max", true},
                                           ProcessorCase{"WithoutAvx2", "max,-avx2", false},
                                           // The x86-64 baseline: SSE2 and nothing newer.
                                           ProcessorCase{"Baseline", "qemu64", false}),
                         testsupport::caseName);

}  // namespace
