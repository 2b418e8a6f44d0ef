/*
 * Plays made-up processors through the test hooks and checks which of them the hardware
 * random-number queries accept. One table drives the strict query, which wants both the vendor and
 * the feature bit. A second table takes the two conditions apart and shows what is left when the
 * vendor check is skipped. Each case plays its processor before it asks, because the answers
 * depend on it. The last test plays nothing.
 */
#include "generators/hardware_rng_support.h"

#include <gtest/gtest.h>

#include "support/test_hooks.h"

namespace {

using testsupport::FakeProcessor;

struct SupportCase {
    const char* name;
    FakeProcessor processor;
    bool supported;
};

// Has to stay in the namespace of SupportCase, where gtest finds it by argument-dependent lookup.
void PrintTo(const SupportCase& c, std::ostream* out) {
    *out << c.name;
}

class HardwareRngSupport : public ::testing::TestWithParam<SupportCase> {
  protected:
    // gtest builds a new fixture for each case, so each one plays its processor through hooks of
    // its own.
    testsupport::TestHooks hooks_;
};

TEST_P(HardwareRngSupport, RequiresIntelAndBit30) {
    hooks_.playProcessor(GetParam().processor);
    EXPECT_EQ(generators::hardwareRngSupported(), GetParam().supported);
}

// Every feature bit but the one asked for: with bit 30 that is 0xBFFFFFFF. A query that tests a
// wrong bit would answer true for it.
constexpr std::uint32_t allOtherBits = ~testsupport::hardwareRandomBit;

// The rows with a wrong vendor register set all feature bits (~0u), so only the vendor comparison
// can make them false. Case names must be unique and hold only letters and digits here, as they
// become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Processors, HardwareRngSupport,
    ::testing::Values(
        SupportCase{"IntelWithBit30", testsupport::intelWithInstruction, true},
        SupportCase{"IntelWithoutBit30", testsupport::intelWithoutInstruction, false},
        SupportCase{
            "IntelWithEveryBitButBit30", {0x756E6547, 0x49656E69, 0x6C65746E, allOtherBits}, false},
        SupportCase{"AmdWithBit30", testsupport::amdWithInstruction, false},
        // One register of the vendor differs: "GenuineIntex", "GenuIneIntel", "GenuineIntel"
        // with EBX and EDX exchanged.
        SupportCase{"LastVendorRegisterDiffers", {0x756E6547, 0x49656E69, 0x7865746E, ~0u}, false},
        SupportCase{
            "MiddleVendorRegisterDiffers", {0x756E6547, 0x49656E49, 0x6C65746E, ~0u}, false},
        SupportCase{"VendorRegistersExchanged", {0x49656E69, 0x756E6547, 0x6C65746E, ~0u}, false}),
    [](const auto& info) { return std::string(info.param.name); });

using generators::VendorCheck;

struct UsableCase {
    const char* name;
    FakeProcessor processor;
    VendorCheck check;
    bool vendorTrusted;
    // True just where vendorTrusted is true and the processor has the instruction's bit.
    bool usable;
};

void PrintTo(const UsableCase& c, std::ostream* out) {
    *out << c.name;
}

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
    // The expected value comes from the played bit alone, without vendor or check:
    // OtherVendorWithInstruction is reported, yet not usable when the check is required.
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
                   {0x68747541, 0x69746E65, 0x444D4163, ~testsupport::hardwareRandomBit},
                   VendorCheck::skipped,
                   true,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HardwareRngSupportOnThisMachine, AnswersWithoutSetUp) {
    // Only the vendor check decides here; the answer must simply be stable.
    EXPECT_EQ(generators::hardwareRngSupported(), generators::hardwareRngSupported());
}

}  // namespace
