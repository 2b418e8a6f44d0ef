// The generators' vector forms (the Mersenne Twister's block work, the congruential generator's
// lanes) are chosen from the processor: the generators' tests run under qemu-user on processors
// with and without AVX2, and on the baseline x86-64 one. On each, every form the processor has must
// pass its known answers and its comparisons with the plain algorithms, and exactly the forms it
// lacks must be skipped.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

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
    testsupport::TemporaryDirectory directory_;
};

TEST_P(EmulatedVectorForms, EveryFormOfTheProcessorPassesAndOnlyThoseItLacksAreSkipped) {
    const std::vector<std::string> arguments = {"-cpu", GetParam().cpu, SOFTWARE_GENERATORS_TEST,
                                                "--gtest_filter=Forms/*:Ranges/*"};
    const auto result = testsupport::runProcess(TARVIX_QEMU_X86_64, arguments,
                                                testsupport::inDirectory(directory_.path()));
    ASSERT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput.find("lacks the form Scalar"), std::string::npos);
    EXPECT_EQ(result.standardOutput.find("lacks the form Sse2"), std::string::npos);
    EXPECT_EQ(result.standardOutput.find("lacks the form Avx2") == std::string::npos,
              GetParam().hasAvx2)
        << result.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Processors, EmulatedVectorForms,
                         ::testing::Values(ProcessorCase{"WithAvx2", "max", true},
                                           ProcessorCase{"WithoutAvx2", "max,-avx2", false},
                                           // The x86-64 baseline: SSE2 and nothing newer.
                                           ProcessorCase{"Baseline", "qemu64", false}),
                         testsupport::caseName);

}  // namespace
