// The vector support that the Mersenne Twister's choice of form rests on; built into the Linux and
// the Windows test programs of the platform.
#include "platform/processor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/case_names.h"
#include "support/test_hooks.h"

namespace {

using testsupport::PrintTo;

// A processor whose CPUID answers the leaves that the vector support reads. The operating system
// part (XCR0) stays the real one, so the cases that report OSXSAVE assume a system that saves the
// 256-bit registers, as every system these tests run on does.
struct VectorCpuid {
    const char* name;
    testsupport::FakeProcessor processor;
    bool sse2;
    bool avx2;
};

constexpr std::uint32_t sse2 = 1u << 26;
constexpr std::uint32_t osxsave = 1u << 27;
constexpr std::uint32_t avx = 1u << 28;
constexpr std::uint32_t avx2 = 1u << 5;

class VectorSupport : public ::testing::TestWithParam<VectorCpuid> {
  protected:
    void SetUp() override {
        if (!__builtin_cpu_supports("avx2")) {
            GTEST_SKIP() << "the cases with OSXSAVE read the real XCR0, which needs a system with "
                            "AVX state";
        }
        hooks_.playProcessor(GetParam().processor);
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
    if (GetParam().processor.highestLeaf < 7) {
        EXPECT_FALSE(testsupport::TestHooks::leafAsked(7));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Processors, VectorSupport,
    ::testing::Values(
        VectorCpuid{
            "Avx2",
            {.highestLeaf = 13, .leaf1Ecx = osxsave | avx, .leaf1Edx = sse2, .leaf7Ebx = avx2},
            true,
            true},
        VectorCpuid{"NoAvx2Flag",
                    {.highestLeaf = 13, .leaf1Ecx = osxsave | avx, .leaf1Edx = sse2},
                    true,
                    false},
        VectorCpuid{"NoAvxFlag",
                    {.highestLeaf = 13, .leaf1Ecx = osxsave, .leaf1Edx = sse2, .leaf7Ebx = avx2},
                    true,
                    false},
        // The system does not save the 256-bit registers.
        VectorCpuid{"NoOsxsave",
                    {.highestLeaf = 13, .leaf1Ecx = avx, .leaf1Edx = sse2, .leaf7Ebx = avx2},
                    true,
                    false},
        VectorCpuid{
            "NoLeafSeven",
            {.highestLeaf = 6, .leaf1Ecx = osxsave | avx, .leaf1Edx = sse2, .leaf7Ebx = avx2},
            true,
            false},
        VectorCpuid{"NoSse2", {.highestLeaf = 1}, false, false}),
    testsupport::caseName);

// gcc's own reading of the processor, made apart from the platform layer.
TEST(VectorSupportOfThisProcessor, AgreesWithTheCompilersReading) {
    const platform::VectorSupport support = platform::vectorSupport();
    EXPECT_EQ(support.sse2, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(support.avx2, __builtin_cpu_supports("avx2") != 0);
}

}  // namespace
