/*
 * The platform layer's picture of the machine is tested against made-up sources whose right
 * answers are known. CPUID answers come from plain functions passed by pointer, and system files
 * from a temporary tree given as the root, so those results do not depend on the computer that
 * runs the tests. A tree test first writes its files, then lets readSystemFiles fill a
 * MachineFacts that starts with its defaults, so a source left out shows which default remains.
 * Only the last test asks the real machine, and it checks little more than that answers are there.
 */
#include "platform/machine_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/fake_processor.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using platform::CpuidRegisters;

// Four characters of a brand string as one register holds them.
std::uint32_t text(const char* four) {
    // Copying the bytes keeps their order in memory: on x86 the first character lands in the
    // lowest byte, so "AMD " becomes 0x20444D41. The text must have at least four characters,
    // hence the padding in the callers' pieces.
    std::uint32_t value = 0;
    std::memcpy(&value, four, 4);
    return value;
}

// A processor that answers CPUID like a virtual machine on an AMD host (leaf 1, ECX bit 31),
// brand string padded.
CpuidRegisters virtualAmd(std::uint32_t leaf, std::uint32_t subleaf) {
    constexpr testsupport::FakeProcessor basicLeaves{
        .vendor = testsupport::amdVendor, .highestLeaf = 1, .leaf1Ecx = 1u << 31};
    switch (leaf) {
        // This leaf tells the highest extended leaf. The brand string occupies 0x8000'0002 to
        // 0x8000'0004, so the answer has to reach the last of them for the string to count as
        // present.
        case 0x8000'0000:
            return {0x8000'0004, 0, 0, 0};
        case 0x8000'0002:
            return {text("AMD "), text("EPYC"), text(" 774"), text("2   ")};
        case 0x8000'0003:
            return {text("    "), text("    "), text("    "), text("    ")};
        default:
            return basicLeaves.answer(leaf, subleaf);
    }
}

// An Intel processor without hypervisor bit and brand string, but with the frequency leaf.
CpuidRegisters bareIntel(std::uint32_t leaf, std::uint32_t subleaf) {
    constexpr testsupport::FakeProcessor basicLeaves{.vendor = testsupport::intelVendor,
                                                     .highestLeaf = 0x16};
    switch (leaf) {
        // The frequency leaf gives MHz: base clock in EAX, highest clock in EBX, bus clock in ECX.
        // The test expects the base, 3400, as the nominal clock.
        case 0x16:
            return {3400, 4200, 100, 0};
        // One below the first leaf of the brand string, so the model name has to come out as
        // "unknown".
        case 0x8000'0000:
            return {0x8000'0001, 0, 0, 0};
        default:
            return basicLeaves.answer(leaf, subleaf);
    }
}

TEST(MachineFacts, ProcessorIdentityComesFromCpuid) {
    const auto amd = platform::identifyProcessor(&virtualAmd);
    EXPECT_EQ(amd.vendor, "AuthenticAMD");
    EXPECT_EQ(amd.modelName, "AMD EPYC 7742");
    EXPECT_TRUE(amd.hypervisorPresent);

    // The highest basic leaf here is 1, so the frequency leaf 0x16 is out of reach, and 0 stands
    // for a clock that is not known.
    EXPECT_EQ(platform::nominalMhz(&virtualAmd), 0);

    const auto intel = platform::identifyProcessor(&bareIntel);
    EXPECT_EQ(intel.vendor, "GenuineIntel");
    EXPECT_EQ(intel.modelName, "unknown");
    EXPECT_FALSE(intel.hypervisorPresent);
    EXPECT_EQ(platform::nominalMhz(&bareIntel), 3400);
}

TEST(MachineFacts, CacheSizesAndSharingMasksAsSysfsWritesThem) {
    struct Case {
        const char* text;
        std::int64_t bytes;
    };
    // K and M count in powers of 1024, so "32K" is 32 * 1024 = 32768, and a bare number is bytes.
    // An empty text, an unknown suffix and a suffix without digits all give 0.
    for (const Case& c : {Case{"32K", 32768}, Case{"32768K", 33554432}, Case{"1M", 1048576},
                          Case{"4096", 4096}, Case{"", 0}, Case{"12Q", 0}, Case{"K", 0}}) {
        EXPECT_EQ(platform::cacheSizeBytes(c.text), c.bytes) << c.text;
    }
    // The masks are hexadecimal with one bit for each processor, in groups of 32 bits parted by
    // commas: "7fff" has 3 + 4 + 4 + 4 = 15 bits set, and "ffffffff,00000003" has 32 + 2 = 34.
    EXPECT_EQ(platform::processorsInMask("0001"), 1);
    EXPECT_EQ(platform::processorsInMask("7fff"), 15);
    EXPECT_EQ(platform::processorsInMask("ffffffff,00000003"), 34);
    EXPECT_EQ(platform::processorsInMask(""), 0);
}

// Each test gets a new, empty tree, so a file it does not put there is absent for the reader.
class FakeSystemTree : public ::testing::Test {
  protected:
    // The path must not begin with a slash: joining an absolute path would discard the tree's own
    // and name the real system's file.
    void put(const std::string& relative, const std::string& content) {
        const fs::path file = tree.path() / relative;
        fs::create_directories(file.parent_path());
        testsupport::writeFile(file, content);
    }
    void putCache(int index, const char* level, const char* type, const char* size,
                  const char* mask) {
        const std::string directory =
            "sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        put(directory + "level", std::string(level) + "\n");
        put(directory + "type", std::string(type) + "\n");
        put(directory + "size", std::string(size) + "\n");
        put(directory + "shared_cpu_map", std::string(mask) + "\n");
    }

    testsupport::TemporaryDirectory tree;
};

TEST_F(FakeSystemTree, GovernedMachineReportsClockGovernorCachesInIndexOrderAndLoad) {
    // This file counts in kHz, so 3400000 means 3400 MHz. It takes precedence over the 1200 MHz
    // that proc/cpuinfo gives below.
    put("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3400000\n");
    put("sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "powersave\n");
    put("proc/cpuinfo", "cpu MHz\t\t: 1200.000\n");
    put("proc/loadavg", "3.05 1.10 0.45 2/255 21274\n");
    // index10 sorts before index2 by name, after it by number.
    putCache(10, "3", "Unified", "32768K", "ffff");
    putCache(0, "1", "Data", "32K", "0003");
    putCache(2, "2", "Unified", "512K", "0003");

    platform::MachineFacts facts;
    platform::readSystemFiles(tree.path(), facts);
    EXPECT_EQ(facts.mhzPerCpu, 3400);
    EXPECT_EQ(facts.frequencyGovernor, "powersave");
    EXPECT_TRUE(facts.cpuScalingEnabled);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(facts.caches.size(), 3u);
    EXPECT_EQ(facts.caches[0].type, "Data");
    EXPECT_EQ(facts.caches[0].level, 1);
    EXPECT_EQ(facts.caches[0].sizeBytes, 32768);
    EXPECT_EQ(facts.caches[0].numSharing, 2);
    EXPECT_EQ(facts.caches[1].level, 2);
    EXPECT_EQ(facts.caches[2].sizeBytes, 33554432);
    EXPECT_EQ(facts.caches[2].numSharing, 16);
    // Only the first three fields are averages; the task counts and the process number after them
    // must not be taken in.
    EXPECT_EQ(facts.loadAverage, (std::vector<double>{3.05, 1.10, 0.45}));
}

TEST_F(FakeSystemTree, VirtualMachineWithoutCpufreqTakesTheKernelsClockAndKnowsNoGovernor) {
    put("proc/cpuinfo", "processor\t: 0\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2445.614\n");

    platform::MachineFacts facts;
    platform::readSystemFiles(tree.path(), facts);
    // Rounded to the nearest MHz: 2445.614 gives 2446, where cutting off the fraction would give
    // 2445.
    EXPECT_EQ(facts.mhzPerCpu, 2446);
    EXPECT_EQ(facts.frequencyGovernor, "unknown");
    EXPECT_FALSE(facts.cpuScalingEnabled);
    EXPECT_TRUE(facts.caches.empty());
    EXPECT_TRUE(facts.loadAverage.empty());
}

TEST_F(FakeSystemTree, PerformanceGovernorMeansNoScaling) {
    put("sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "performance\n");
    platform::MachineFacts facts;
    platform::readSystemFiles(tree.path(), facts);
    EXPECT_EQ(facts.frequencyGovernor, "performance");
    EXPECT_FALSE(facts.cpuScalingEnabled);
    // With neither a cpufreq maximum nor a proc/cpuinfo in the tree, the clock stays 0.
    EXPECT_EQ(facts.mhzPerCpu, 0);
}

// The values differ from machine to machine, so only their presence is checked, and the number of
// load averages, which Linux keeps over 1, 5 and 15 minutes.
TEST(MachineFacts, ThisMachineDescribesItself) {
    const auto facts = platform::describeMachine();
    EXPECT_FALSE(facts.hostName.empty());
    EXPECT_GT(facts.numCpus, 0);
    EXPECT_NE(facts.processor.vendor, "unknown");
    EXPECT_EQ(facts.loadAverage.size(), 3u);
}

}  // namespace
