// The processor feature report on made-up processors.
#include "tarvix/driver/feature_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/system_info.h"
#include "support/child.h"
#include "support/test_hooks.h"

namespace {

class FeatureReportTest : public ::testing::Test {
  protected:
    // Leaf 1 answers `ecx`, leaves 0 and 7 zero (no vendor, no extended features), every other
    // question its inverse: a report that asks another question than leaf 1 shows wrong bits.
    std::string reportFor(std::uint32_t ecx, std::int32_t verbosity) {
        hooks_.playProcessor({.leaf1Ecx = ecx, .elsewhere = ~ecx});
        return testsupport::runInChild([=] { tarvix::printCpuFeatures(verbosity); }).standardOutput;
    }

    static std::string coresLine() {
        platform::SYSTEM_INFO info{};
        platform::GetSystemInfo(&info);
        return ">>> #Cores : " + std::to_string(info.dwNumberOfProcessors) + "\n";
    }

    testsupport::TestHooks hooks_;
};

TEST_F(FeatureReportTest, NothingBelowVerbosityTwo) {
    EXPECT_EQ(reportFor(0xFFFFFFFF, 0), "");
    EXPECT_EQ(reportFor(0xFFFFFFFF, 1), "");
}

struct ReportCase {
    std::uint32_t ecx;
    const char* featureLines;  // the nine lines after the processor count
};

TEST_F(FeatureReportTest, TenLinesInTableOrderWithTheRawBits) {
    const ReportCase cases[] = {
        {0,
         ">>> SSE3   : false\n>>> SSE4.1 : false\n>>> SSE4.2 : false\n>>> POPCNT : false\n"
         ">>> AVX    : false\n>>> AES    : false\n>>> 1<<29  : false\n>>> TARVIX : false\n"
         ">>> 1<<31  : false\n"},
        {0xFFFFFFFF,
         ">>> SSE3   : true\n>>> SSE4.1 : true\n>>> SSE4.2 : true\n>>> POPCNT : true\n"
         ">>> AVX    : true\n>>> AES    : true\n>>> 1<<29  : true\n>>> TARVIX : true\n"
         ">>> 1<<31  : true\n"},
        // AVX (bit 28) is listed before AES (bit 25).
        {1u << 28,
         ">>> SSE3   : false\n>>> SSE4.1 : false\n>>> SSE4.2 : false\n>>> POPCNT : false\n"
         ">>> AVX    : true\n>>> AES    : false\n>>> 1<<29  : false\n>>> TARVIX : false\n"
         ">>> 1<<31  : false\n"},
        {1u << 25,
         ">>> SSE3   : false\n>>> SSE4.1 : false\n>>> SSE4.2 : false\n>>> POPCNT : false\n"
         ">>> AVX    : false\n>>> AES    : true\n>>> 1<<29  : false\n>>> TARVIX : false\n"
         ">>> 1<<31  : false\n"},
        // Bits 0, 19, 23, 29 and 31 on; 20, 25, 28 and 30 off; the bits between count for nothing.
        {0xA0880001u | 0x0007FFFEu,
         ">>> SSE3   : true\n>>> SSE4.1 : true\n>>> SSE4.2 : false\n>>> POPCNT : true\n"
         ">>> AVX    : false\n>>> AES    : false\n>>> 1<<29  : true\n>>> TARVIX : false\n"
         ">>> 1<<31  : true\n"},
        // Bits 20 and 30 alone, the hardware instruction among them.
        {0x40100000u,
         ">>> SSE3   : false\n>>> SSE4.1 : false\n>>> SSE4.2 : true\n>>> POPCNT : false\n"
         ">>> AVX    : false\n>>> AES    : false\n>>> 1<<29  : false\n>>> TARVIX : true\n"
         ">>> 1<<31  : false\n"},
    };
    for (const ReportCase& c : cases) {
        EXPECT_EQ(reportFor(c.ecx, 2), coresLine() + c.featureLines) << std::hex << c.ecx;
    }
    EXPECT_EQ(reportFor(0, 5), coresLine() + cases[0].featureLines);
}

// The report shows the raw bit: another vendor's bit 30 reads "true" although the hardware
// generators would not run there.
TEST_F(FeatureReportTest, OtherVendorsBitThirtyShowsTrue) {
    hooks_.playProcessor(testsupport::amdWithInstruction);
    const std::string report =
        testsupport::runInChild([] { tarvix::printCpuFeatures(2); }).standardOutput;
    EXPECT_NE(report.find("\n>>> TARVIX : true\n"), std::string::npos) << report;
}

}  // namespace
