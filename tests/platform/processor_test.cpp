// The vector support that the Mersenne Twister's choice of form rests on; built into the Linux and
// the Windows test programs of the platform.
#include "platform/processor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_hooks.h"

namespace {

// A processor whose CPUID answers only the leaves that the vector support reads. The operating
// system part (XCR0) stays the real one, so the cases that report OSXSAVE assume a system that
// saves the 256-bit registers, as every system these tests run on does.
struct VectorCpuid {
    const char* name;
    std::uint32_t highestLeaf;
    std::uint32_t leaf1Ecx;
    std::uint32_t leaf1Edx;
    std::uint32_t leaf7Ebx;
    bool sse2;
    bool avx2;
};

constexpr std::uint32_t sse2 = 1u << 26;
constexpr std::uint32_t osxsave = 1u << 27;
constexpr std::uint32_t avx = 1u << 28;
constexpr std::uint32_t avx2 = 1u << 5;

VectorCpuid played;
bool leaf7Asked = false;

platform::CpuidRegisters playedCpuid(std::uint32_t leaf, std::uint32_t /*subleaf*/) {
    switch (leaf) {
        case 0:
            return {played.highestLeaf, 0, 0, 0};
        case 1:
            return {0, 0, played.leaf1Ecx, played.leaf1Edx};
        case 7:
            leaf7Asked = true;
            return {0, played.leaf7Ebx, 0, 0};
        default:
            return {};
    }
}

class VectorSupport : public ::testing::TestWithParam<VectorCpuid> {
  protected:
    void SetUp() override {
        if (!platform::vectorSupport().avx2) {
            GTEST_SKIP() << "the cases with OSXSAVE read the real XCR0, which needs a system with "
                            "AVX state";
        }
        played = GetParam();
        leaf7Asked = false;
        hooks_.systemSeams.cpuid = &playedCpuid;
    }

    testsupport::TestHooks hooks_;
};

TEST_P(VectorSupport, ReadsTheProcessorAndSystemFlags) {
    const platform::VectorSupport support = platform::vectorSupport();
    EXPECT_EQ(support.sse2, GetParam().sse2);
    EXPECT_EQ(support.avx2, GetParam().avx2);
}

// A leaf beyond the highest that leaf 0 reports answers with another leaf's data, so it must not
// be read.
TEST_P(VectorSupport, AsksLeafSevenOnlyWhereItExists) {
    platform::vectorSupport();
    if (GetParam().highestLeaf < 7) {
        EXPECT_FALSE(leaf7Asked);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Processors, VectorSupport,
    ::testing::Values(VectorCpuid{"Avx2", 13, osxsave | avx, sse2, avx2, true, true},
                      VectorCpuid{"NoAvx2Flag", 13, osxsave | avx, sse2, 0, true, false},
                      VectorCpuid{"NoAvxFlag", 13, osxsave, sse2, avx2, true, false},
                      // The system does not save the 256-bit registers.
                      VectorCpuid{"NoOsxsave", 13, avx, sse2, avx2, true, false},
                      VectorCpuid{"NoLeafSeven", 6, osxsave | avx, sse2, avx2, true, false},
                      VectorCpuid{"NoSse2", 1, 0, 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// gcc's own reading of the processor, made apart from the platform layer.
TEST(VectorSupportOfThisProcessor, AgreesWithTheCompilersReading) {
    const platform::VectorSupport support = platform::vectorSupport();
    EXPECT_EQ(support.sse2, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(support.avx2, __builtin_cpu_supports("avx2") != 0);
}

}  // namespace
