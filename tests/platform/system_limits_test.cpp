// The memory and thread limits as the system's files tell them, read from a fake file tree: the
// process's cgroup and mounts, the cgroup's own files, /proc/meminfo and the kernel's settings.
#include "platform/system_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cgroup_memory.h"
#include "platform/system_info.h"
#include "support/child.h"
#include "support/fake_system_files.h"
#include "support/process.h"
#include "support/test_hooks.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeFile;
using testsupport::FakeSystemFiles;
const auto mib = testsupport::cgroupBytes;

constexpr std::uint64_t mebibyte = 1'048'576;

// The lines of /proc/self/mountinfo for the mounts these cases use.
const std::string v1MemoryMount =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
const std::string v1CpuMount =
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n";
const std::string unifiedMount = "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";
const std::string v2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
const std::string rootMount = "23 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";

struct CgroupCase {
    const char* name;
    std::vector<FakeFile> files;
    std::optional<std::uint64_t> room;
};

void PrintTo(const CgroupCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string leafV1 = "/sys/fs/cgroup/memory/process_api/run7/";
const std::string v1CgroupFile = "4:memory:/process_api/run7\n1:cpu:/\n0::/\n";

class CgroupRoomTest : public ::testing::TestWithParam<CgroupCase> {};

TEST_P(CgroupRoomTest, IsTheSmallestLimitLessUsageUpToTheMountsRoot) {
    const FakeSystemFiles system(GetParam().files);
    EXPECT_EQ(platform::memoryCgroupRoom(system.root()), GetParam().room);
}

const std::string unlimitedV1 = "9223372036854771712\n";

INSTANTIATE_TEST_SUITE_P(
    Cgroups, CgroupRoomTest,
    ::testing::Values(
        CgroupCase{"V1LimitLessUsageAndLessInactiveCache",
                   {{"/proc/self/cgroup", v1CgroupFile},
                    {"/proc/self/mountinfo", rootMount + v1CpuMount + v1MemoryMount + unifiedMount},
                    {leafV1 + "memory.limit_in_bytes", mib(512)},
                    {leafV1 + "memory.usage_in_bytes", mib(100)},
                    {leafV1 + "memory.stat",
                     "cache 5\ninactive_file 1\ntotal_cache 9\ntotal_inactive_file " +
                         std::to_string(36 * mebibyte) + "\n"}},
                   448 * mebibyte},
        CgroupCase{"V1AncestorsLimitCounts",
                   {{"/proc/self/cgroup", v1CgroupFile},
                    {"/proc/self/mountinfo", v1MemoryMount},
                    {leafV1 + "memory.limit_in_bytes", unlimitedV1},
                    {leafV1 + "memory.usage_in_bytes", mib(10)},
                    {"/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", mib(300)},
                    {"/sys/fs/cgroup/memory/process_api/memory.usage_in_bytes", mib(200)},
                    {"/sys/fs/cgroup/memory/memory.limit_in_bytes", unlimitedV1},
                    {"/sys/fs/cgroup/memory/memory.usage_in_bytes", mib(9000)}},
                   100 * mebibyte},
        CgroupCase{"V1UsageBeyondTheLimitLeavesNoRoom",
                   {{"/proc/self/cgroup", v1CgroupFile},
                    {"/proc/self/mountinfo", v1MemoryMount},
                    {leafV1 + "memory.limit_in_bytes", mib(64)},
                    {leafV1 + "memory.usage_in_bytes", mib(65)}},
                   0},
        CgroupCase{"V1UnlimitedEverywhereIsTheLargeValue",
                   {{"/proc/self/cgroup", v1CgroupFile},
                    {"/proc/self/mountinfo", v1MemoryMount},
                    {leafV1 + "memory.limit_in_bytes", unlimitedV1},
                    {leafV1 + "memory.usage_in_bytes", "0\n"}},
                   9223372036854771712u},
        // A cgroup namespace or container: the mount shows only the process's own part of the
        // hierarchy, so the cgroup's files are at the mount point itself.
        CgroupCase{"V1MountOfASubtree",
                   {{"/proc/self/cgroup", "4:memory:/docker/c1\n"},
                    {"/proc/self/mountinfo",
                     "50 40 0:33 /docker/c1 /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
                    {"/sys/fs/cgroup/memory/memory.limit_in_bytes", mib(256)},
                    {"/sys/fs/cgroup/memory/memory.usage_in_bytes", mib(6)}},
                   250 * mebibyte},
        CgroupCase{"V1MountPointWithAnEscapedSpace",
                   {{"/proc/self/cgroup", "7:cpuacct,memory:/\n"},
                    {"/proc/self/mountinfo",
                     "36 32 0:33 / /cg\\040mem rw - cgroup cgroup rw,cpuacct,memory\n"},
                    {"/cg mem/memory.limit_in_bytes", mib(128)},
                    {"/cg mem/memory.usage_in_bytes", mib(28)}},
                   100 * mebibyte},
        CgroupCase{"V2MaxLessCurrentLessInactiveCache",
                   {{"/proc/self/cgroup", "0::/user.slice/session-3.scope\n"},
                    {"/proc/self/mountinfo", rootMount + v2Mount},
                    {"/sys/fs/cgroup/user.slice/session-3.scope/memory.max", "max\n"},
                    {"/sys/fs/cgroup/user.slice/session-3.scope/memory.current", mib(50)},
                    {"/sys/fs/cgroup/user.slice/memory.max", mib(1024)},
                    {"/sys/fs/cgroup/user.slice/memory.current", mib(300)},
                    {"/sys/fs/cgroup/user.slice/memory.stat",
                     "anon 1\ninactive_file " + std::to_string(20 * mebibyte) + "\n"}},
                   744 * mebibyte},
        CgroupCase{"V2WithoutAnyLimit",
                   {{"/proc/self/cgroup", "0::/a\n"},
                    {"/proc/self/mountinfo", v2Mount},
                    {"/sys/fs/cgroup/a/memory.max", "max\n"},
                    {"/sys/fs/cgroup/a/memory.current", mib(50)}},
                   std::nullopt},
        // Hybrid: the memory controller sits in the v1 hierarchy; the unified one has none.
        CgroupCase{"HybridReadsTheV1MemoryController",
                   {{"/proc/self/cgroup", v1CgroupFile},
                    {"/proc/self/mountinfo", v1MemoryMount + unifiedMount},
                    {leafV1 + "memory.limit_in_bytes", mib(900)},
                    {leafV1 + "memory.usage_in_bytes", mib(100)},
                    {"/sys/fs/cgroup/unified/memory.max", mib(1)}},
                   800 * mebibyte},
        CgroupCase{"NoMemoryControllerMounted",
                   {{"/proc/self/cgroup", v1CgroupFile},
                    {"/proc/self/mountinfo", rootMount + v1CpuMount},
                    {leafV1 + "memory.limit_in_bytes", mib(1)}},
                   std::nullopt},
        CgroupCase{"NoProcFiles", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole memory limit: physical memory, MemAvailable and the cgroup's room, smallest first.
class MemoryLimitTest : public ::testing::Test {
  protected:
    std::optional<platform::MemoryLimit> limitWith(const std::vector<FakeFile>& files) {
        system_.emplace(files);
        hooks_.platformSeams.systemFileRoot = system_->root().string();
        return platform::memoryLimit();
    }

    testsupport::TestHooks hooks_;
    std::optional<FakeSystemFiles> system_;
};

TEST_F(MemoryLimitTest, TheCgroupsRoomWhenItIsTheSmallest) {
    const auto limit = limitWith({{"/proc/meminfo", testsupport::memInfoAvailable(2048)},
                                  {"/proc/self/cgroup", v1CgroupFile},
                                  {"/proc/self/mountinfo", v1MemoryMount},
                                  {leafV1 + "memory.limit_in_bytes", mib(512)},
                                  {leafV1 + "memory.usage_in_bytes", mib(12)}});
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->source, platform::MemoryLimitSource::memoryCgroup);
    EXPECT_EQ(limit->bytes, 500 * mebibyte);
}

TEST_F(MemoryLimitTest, AvailableMemoryWhenItIsBelowTheCgroupsRoom) {
    const auto limit = limitWith({{"/proc/meminfo", testsupport::memInfoAvailable(300)},
                                  {"/proc/self/cgroup", v1CgroupFile},
                                  {"/proc/self/mountinfo", v1MemoryMount},
                                  {leafV1 + "memory.limit_in_bytes", mib(512)},
                                  {leafV1 + "memory.usage_in_bytes", mib(12)}});
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->source, platform::MemoryLimitSource::availableMemory);
    EXPECT_EQ(limit->bytes, 300 * mebibyte);
}

// Without MemAvailable (kernels before 3.14) and without a cgroup limit, the physical memory.
TEST_F(MemoryLimitTest, PhysicalMemoryWhenNothingElseIsSaid) {
    const auto limit = limitWith({{"/proc/meminfo", "MemTotal: 1 kB\nMemFree: 1 kB\n"}});
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->source, platform::MemoryLimitSource::physicalMemory);
    EXPECT_EQ(limit->bytes, platform::physicalMemoryBytes());
}

TEST_F(MemoryLimitTest, TheRealSystemsLimitIsAtMostItsPhysicalMemory) {
    const auto limit = platform::memoryLimit();
    ASSERT_TRUE(limit);
    EXPECT_LE(limit->bytes, platform::physicalMemoryBytes());
}

struct ThreadCase {
    const char* name;
    std::string threadsMax;
    std::string pidMax;
    rlim_t processLimit;
    platform::ThreadLimitSource source;
    std::uint64_t threads;
};

void PrintTo(const ThreadCase& c, std::ostream* out) {
    *out << c.name;
}

class ThreadLimitTest : public ::testing::TestWithParam<ThreadCase> {};

// RLIMIT_NPROC is set in a child of its own, which ends with the limit's source and count.
TEST_P(ThreadLimitTest, IsTheSmallestOfTheKernelsSettingsAndTheProcessLimit) {
    const ThreadCase& c = GetParam();
    const FakeSystemFiles system(
        {{"/proc/sys/kernel/threads-max", c.threadsMax}, {"/proc/sys/kernel/pid_max", c.pidMax}});
    testsupport::TestHooks hooks;
    hooks.platformSeams.systemFileRoot = system.root().string();
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < c.processLimit) {
        GTEST_SKIP() << "RLIMIT_NPROC's hard limit is below " << c.processLimit;
    }
    limit.rlim_cur = c.processLimit;
    const auto result = testsupport::runInChild([&] {
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) {
            std::exit(2);
        }
        const auto found = platform::threadLimit();
        if (found) {
            std::printf("%d %llu", static_cast<int>(found->source),
                        static_cast<unsigned long long>(found->threads));
        }
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput,
              std::to_string(static_cast<int>(c.source)) + " " + std::to_string(c.threads));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ThreadLimitTest,
    ::testing::Values(ThreadCase{"PidMax", "192688\n", "32768\n", 96344,
                                 platform::ThreadLimitSource::pidMax, 32768},
                      ThreadCase{"ThreadsMax", "5000\n", "32768\n", 96344,
                                 platform::ThreadLimitSource::threadsMax, 5000},
                      ThreadCase{"ProcessLimit", "192688\n", "4194304\n", 700,
                                 platform::ThreadLimitSource::processLimit, 700},
                      ThreadCase{"TieNamesTheFirst", "32768\n", "32768\n", 32768,
                                 platform::ThreadLimitSource::threadsMax, 32768}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
