/*
 * Checks when the processor's random-number instruction counts as supported, reported and usable,
 * by the processor's vendor and one feature bit. In the table-driven tests a case supplies a
 * made-up processor, the test plays it through the fixture's hooks, and only then asks the
 * functions under test, which are expected to answer for the played processor. The last test plays
 * nothing and compares against the real machine.
 */
#include "generators/hardware_rng_support.h"

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/test_hooks.h"
#include "support/this_processor.h"

namespace {

using testsupport::FakeProcessor;
using testsupport::PrintTo;

struct SupportCase {
    const char* name;
    FakeProcessor processor;
    bool supported;
};

class HardwareRngSupport : public ::testing::TestWithParam<SupportCase> {
  protected:
    // googletest builds a new fixture for each case, so every case plays its processor through its
    // own hooks object.
    testsupport::TestHooks hooks_;
};

TEST_P(HardwareRngSupport, RequiresIntelAndBit30) {
    hooks_.playProcessor(GetParam().processor);
    EXPECT_EQ(generators::hardwareRngSupported(), GetParam().supported);
}

// With every bit but the tested one set, a check that read the wrong bit, or only asked for a
// nonzero register, would answer true and fail its case.
constexpr std::uint32_t allOtherBits = ~testsupport::hardwareRandomBit;

INSTANTIATE_TEST_SUITE_P(
    Processors, HardwareRngSupport,
    ::testing::Values(
        SupportCase{"IntelWithBit30", testsupport::intelWithInstruction, true},
        SupportCase{"IntelWithoutBit30", testsupport::intelWithoutInstruction, false},
        SupportCase{"IntelWithEveryBitButBit30",
                    {.vendor = testsupport::intelVendor, .leaf1Ecx = allOtherBits},
                    false},
        SupportCase{"AmdWithBit30", testsupport::amdWithInstruction, false},
        // One register of the vendor differs (ECX, EDX), or EBX and EDX are exchanged.
        SupportCase{
            "LastVendorRegisterDiffers", {.vendor = "GenuineIntex", .leaf1Ecx = ~0u}, false},
        SupportCase{
            "MiddleVendorRegisterDiffers", {.vendor = "GenuIneIntel", .leaf1Ecx = ~0u}, false},
        SupportCase{
            "VendorRegistersExchanged", {.vendor = "ineIGenuntel", .leaf1Ecx = ~0u}, false}),
    testsupport::caseName);

using generators::VendorCheck;

struct UsableCase {
    const char* name;
    FakeProcessor processor;
    VendorCheck check;
    // Expected separately from usable, because the two can part: an Intel processor without the
    // instruction passes the vendor rule and is still not usable.
    bool vendorTrusted;
    bool usable;
};

class HardwareRngUsable : public ::testing::TestWithParam<UsableCase> {
  protected:
    testsupport::TestHooks hooks_;
};

// The support test leaves no vendor out when the check is skipped, and no processor without the
// instruction in.
TEST_P(HardwareRngUsable, AppliesTheVendorRuleUnlessSkipped) {
    hooks_.playProcessor(GetParam().processor);
    EXPECT_EQ(generators::vendorTrusted(GetParam().check), GetParam().vendorTrusted);
    EXPECT_EQ(generators::hardwareRngUsable(GetParam().check), GetParam().usable);
    // The report depends on neither vendor nor check, so the expectation comes from the played
    // register itself. For the AMD processor with the instruction and the check required, it is
    // true while usable is false.
    EXPECT_EQ(generators::hardwareRngReported(),
              (GetParam().processor.leaf1Ecx & testsupport::hardwareRandomBit) != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, HardwareRngUsable,
    ::testing::Values(
        UsableCase{"IntelWithInstruction", testsupport::intelWithInstruction, VendorCheck::required,
                   true, true},
        UsableCase{"IntelWithoutInstruction", testsupport::intelWithoutInstruction,
                   VendorCheck::required, true, false},
        UsableCase{"OtherVendorWithInstruction", testsupport::amdWithInstruction,
                   VendorCheck::required, false, false},
        UsableCase{"IntelWithInstructionSkipped", testsupport::intelWithInstruction,
                   VendorCheck::skipped, true, true},
        UsableCase{"IntelWithoutInstructionSkipped", testsupport::intelWithoutInstruction,
                   VendorCheck::skipped, true, false},
        UsableCase{"OtherVendorWithInstructionSkipped", testsupport::amdWithInstruction,
                   VendorCheck::skipped, true, true},
        UsableCase{"OtherVendorWithoutInstructionSkipped",
                   {.vendor = testsupport::amdVendor, .leaf1Ecx = ~testsupport::hardwareRandomBit},
                   VendorCheck::skipped,
                   true,
                   false}),
    testsupport::caseName);

// Without a played processor the answer is this machine's, as the test reads CPUID itself.
TEST(HardwareRngSupportOnThisMachine, AnswersWithoutSetUp) {
    // Both sides depend on the machine running the test, so it holds whether or not the
    // instruction is present.
    EXPECT_EQ(generators::hardwareRngSupported(), testsupport::hardwareRandomTrustedHere());
}

}  // namespace
