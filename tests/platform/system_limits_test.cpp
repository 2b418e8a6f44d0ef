// The memory and thread limits as the system's files tell them, read from a fake file tree: the
// process's cgroup and mounts, the cgroup's own files, /proc/meminfo and the kernel's settings.
#include "platform/system_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cgroup_memory.h"
#include "platform/system_info.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/system_files_root.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeFile;
using testsupport::PrintTo;
using testsupport::SystemFilesRoot;
// Takes a count of MiB and gives the text that a cgroup file holds for it, so it serves the file
// contents; expected results are numbers and use mebibyte instead.
const auto mib = testsupport::cgroupBytes;

// Also used inside memory.stat texts, where the figure stands between other keys and goes through
// std::to_string.
constexpr std::uint64_t mebibyte = 1'048'576;

// The lines of /proc/self/mountinfo for the mounts these cases use.
const std::string v1MemoryMount =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
// A v1 hierarchy whose options name cpu and not memory. With this mount and the root file system
// alone, no room is expected, so the type "cgroup" by itself must not be enough to pick a mount.
const std::string v1CpuMount =
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n";
// The cgroup2 mount of a hybrid system. It stands beside the v1 memory mount, which has to win
// over it.
const std::string unifiedMount = "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";
// Here cgroup2 sits at /sys/fs/cgroup itself, so the path of the "0::" line follows directly:
// "0::/a" leads to /sys/fs/cgroup/a/memory.max.
const std::string v2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// An ordinary file system whose mount point "/" is a prefix of all paths. Only its type tells that
// it is no cgroup mount.
const std::string rootMount = "23 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";

struct CgroupCase {
    const char* name;
    // The whole tree that the code sees. A path left out does not exist there, which is itself an
    // input: most v1 cases have no memory.stat, and their usage then counts in full.
    std::vector<FakeFile> files;
    // The expected room in bytes. An empty value means that no limit was found, which differs from
    // 0, a limit that is used up.
    std::optional<std::uint64_t> room;
};

// The mount point of v1MemoryMount joined with the memory path in v1CgroupFile. The three must
// change together, or the files lie where the lookup does not go. The closing slash lets the cases
// append a file name.
const std::string leafV1 = "/sys/fs/cgroup/memory/process_api/run7/";
// One line per hierarchy: number, controllers, path. The cpu and the unified "0::" lines both name
// the root, so taking the path from the wrong line would miss the limits in run7 and process_api.
const std::string v1CgroupFile = "4:memory:/process_api/run7\n1:cpu:/\n0::/\n";

class CgroupRoomTest : public ::testing::TestWithParam<CgroupCase> {};

// Each level gives its limit less its usage, where inactive file cache does not count as used, and
// the smallest level wins. The first case gives 512 - (100 - 36) = 448 MiB. In
// V1AncestorsLimitCounts the leaf and the mount's root are unlimited, and process_api between them
// leaves 300 - 200 = 100 MiB.
TEST_P(CgroupRoomTest, IsTheSmallestLimitLessUsageUpToTheMountsRoot) {
    const SystemFilesRoot system(GetParam().files);
    // Compares two optionals, so an expected 0 does not match an empty result, nor the other way
    // round.
    EXPECT_EQ(platform::memoryCgroupRoom(system.root()), GetParam().room);
}

// What v1 shows for "no limit": 2^63 less one page of 4096 bytes. It is a number like any other to
// the reader, so with a usage of 0 the expected room is this very value and not an empty optional,
// unlike "max" in v2.
const std::string unlimitedV1 = "9223372036854771712\n";

// Several cases plant figures that a wrong lookup would return. In OtherSubtreeMountListedFirst
// the files under /sys/fs/cgroup/other would give 64 MiB instead of 500; in the hybrid case the
// unified memory.max would give 1 MiB instead of 800; in NoMemoryControllerMounted a limit file
// exists, but no mount leads to it. Usage of 65 MiB against a limit of 64 must give 0, where a
// plain unsigned subtraction would wrap to a huge room. In the mount table \040 is the octal
// escape of a space, so the files lie under "/cg mem".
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
        // A container's own subtree listed first hides the ancestors that the whole hierarchy's
        // mount shows: the whole one counts, with the ancestor's limit.
        CgroupCase{"SubtreeMountListedBeforeTheWholeHierarchy",
                   {{"/proc/self/cgroup", "4:memory:/docker/c1\n"},
                    {"/proc/self/mountinfo",
                     "50 40 0:33 /docker/c1 /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"
                     "61 40 0:33 / /mnt/memory rw - cgroup cgroup rw,memory\n"},
                    {"/sys/fs/cgroup/memory/memory.limit_in_bytes", unlimitedV1},
                    {"/sys/fs/cgroup/memory/memory.usage_in_bytes", mib(10)},
                    {"/mnt/memory/docker/c1/memory.limit_in_bytes", unlimitedV1},
                    {"/mnt/memory/docker/c1/memory.usage_in_bytes", mib(10)},
                    {"/mnt/memory/docker/memory.limit_in_bytes", mib(300)},
                    {"/mnt/memory/docker/memory.usage_in_bytes", mib(100)}},
                   200 * mebibyte},
        // Another container's subtree, listed first, does not hold the process's cgroup.
        CgroupCase{"OtherSubtreeMountListedFirst",
                   {{"/proc/self/cgroup", "4:memory:/docker/c1\n"},
                    {"/proc/self/mountinfo",
                     "50 40 0:33 /docker/c2 /sys/fs/cgroup/other ro - cgroup cgroup rw,memory\n" +
                         v1MemoryMount},
                    {"/sys/fs/cgroup/other/memory.limit_in_bytes", mib(64)},
                    {"/sys/fs/cgroup/other/memory.usage_in_bytes", mib(0)},
                    {"/sys/fs/cgroup/other/docker/c1/memory.limit_in_bytes", mib(64)},
                    {"/sys/fs/cgroup/other/docker/c1/memory.usage_in_bytes", mib(0)},
                    {"/sys/fs/cgroup/memory/docker/c1/memory.limit_in_bytes", mib(512)},
                    {"/sys/fs/cgroup/memory/docker/c1/memory.usage_in_bytes", mib(12)}},
                   500 * mebibyte},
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
    testsupport::caseName);

// The whole memory limit: physical memory, MemAvailable and the cgroup's room, smallest first.
class MemoryLimitTest : public ::testing::Test {
  protected:
    // Builds a fake tree for this one call and keeps only the memory part of the limits. The
    // physical memory is still that of the real machine, so figures in the files can name the
    // limit only if they are below it.
    std::optional<platform::MemoryLimit> limitWith(const std::vector<FakeFile>& files) {
        const SystemFilesRoot system(files);
        return platform::systemLimits(system.root()).memory;
    }
};

struct AvailableBesideCgroupCase {
    const char* name;
    // In MiB, as memInfoAvailable takes it, whereas the expected bytes below are in bytes.
    unsigned long long availableMiB;
    platform::MemoryLimitSource source;
    std::uint64_t bytes;
};

// MemoryLimitTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class AvailableMemoryBesideTheCgroup
    : public MemoryLimitTest,
      public ::testing::WithParamInterface<AvailableBesideCgroupCase> {};

// A cgroup with 500 MiB of room and MemAvailable above, below and equal to it: the smaller names
// the limit, and on a tie the first of physical memory, MemAvailable and the cgroup.
TEST_P(AvailableMemoryBesideTheCgroup, TheSmallerNamesTheLimit) {
    // The cgroup's room is 512 - 12 = 500 MiB, with no memory.stat to add inactive cache. Only
    // MemAvailable varies between the cases.
    const auto limit =
        limitWith({{"/proc/meminfo", testsupport::memInfoAvailable(GetParam().availableMiB)},
                   {"/proc/self/cgroup", v1CgroupFile},
                   {"/proc/self/mountinfo", v1MemoryMount},
                   {leafV1 + "memory.limit_in_bytes", mib(512)},
                   {leafV1 + "memory.usage_in_bytes", mib(12)}});
    // An assertion that ends the test, because the lines after it dereference the optional.
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->source, GetParam().source);
    EXPECT_EQ(limit->bytes, GetParam().bytes);
}

// In the last case both candidates are 500 MiB, so the bytes cannot tell them apart and only the
// source checks the order of precedence.
INSTANTIATE_TEST_SUITE_P(
    Limits, AvailableMemoryBesideTheCgroup,
    ::testing::Values(
        AvailableBesideCgroupCase{"TheCgroupsRoomWhenItIsTheSmallest", 2048,
                                  platform::MemoryLimitSource::memoryCgroup, 500 * mebibyte},
        AvailableBesideCgroupCase{"AvailableMemoryBelowTheCgroupsRoom", 300,
                                  platform::MemoryLimitSource::availableMemory, 300 * mebibyte},
        AvailableBesideCgroupCase{"AvailableMemoryEqualToTheCgroupsRoom", 500,
                                  platform::MemoryLimitSource::availableMemory, 500 * mebibyte}),
    testsupport::caseName);

// Without MemAvailable (kernels before 3.14) and without a cgroup limit, the physical memory.
TEST_F(MemoryLimitTest, PhysicalMemoryWhenNothingElseIsSaid) {
    // Both figures are 1 kB on purpose: were MemTotal or MemFree of this file taken for the limit,
    // the result would be 1024 bytes and not the machine's physical memory.
    const auto limit = limitWith({{"/proc/meminfo", "MemTotal: 1 kB\nMemFree: 1 kB\n"}});
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->source, platform::MemoryLimitSource::physicalMemory);
    EXPECT_EQ(limit->bytes, platform::physicalMemoryBytes());
}

TEST_F(MemoryLimitTest, TheRealSystemsLimitIsAtMostItsPhysicalMemory) {
    // Called without a root, this reads the real system. What is available changes from run to
    // run, so only the upper bound can be checked.
    const auto limit = platform::systemLimits().memory;
    ASSERT_TRUE(limit);
    EXPECT_LE(limit->bytes, platform::physicalMemoryBytes());
}

// The kernel's thread settings, RLIMIT_NPROC as /proc/self/limits shows it, this process's status
// and the other processes of the system, as a fake /proc tells them.
std::vector<FakeFile> kernelSettings(const std::string& threadsMax, const std::string& pidMax) {
    return {{"/proc/sys/kernel/threads-max", threadsMax + "\n"},
            {"/proc/sys/kernel/pid_max", pidMax + "\n"}};
}

// Lays the table out in the kernel's fixed columns: 26 characters for the name, 21 for each limit.
// The text in `soft` may have at most 21 characters, since 21 - soft.size() is unsigned and would
// wrap to a huge count of spaces. The same value fills the soft and the hard column. The rows
// around "Max processes" hold other values, so the row has to be found by its name.
FakeFile processLimitFile(const std::string& soft) {
    return {"/proc/self/limits",
            "Limit                     Soft Limit           Hard Limit           Units     \n"
            "Max cpu time              unlimited            unlimited            seconds   \n"
            "Max processes             " +
                soft + std::string(21 - soft.size(), ' ') + soft +
                std::string(21 - soft.size(), ' ') +
                "processes \n"
                "Max open files            1024                 1048576              files     \n"};
}

// The Uid line carries the real, effective, saved and file system ids, all the same here. `capEff`
// is the mask as 16 hexadecimal digits and fills the permitted set too, as effective capabilities
// have to be permitted.
std::string statusText(unsigned uid, unsigned threads, const std::string& capEff) {
    const std::string id = std::to_string(uid);
    return "Name:\ttarvix\nUmask:\t0022\nState:\tR (running)\nUid:\t" + id + "\t" + id + "\t" + id +
           "\t" + id + "\nGid:\t100\t100\t100\t100\nThreads:\t" + std::to_string(threads) +
           "\nCapInh:\t0000000000000000\nCapPrm:\t" + capEff + "\nCapEff:\t" + capEff + "\n";
}

// A process of the system with `threads` tasks of user `uid`, without capabilities.
FakeFile process(unsigned pid, unsigned uid, unsigned threads) {
    // Only the thread count stands for the tasks; there is no task directory beside the status
    // file.
    return {"/proc/" + std::to_string(pid) + "/status",
            statusText(uid, threads, "0000000000000000")};
}

// The columns are the first id inside the namespace, the first id outside and the length of the
// range. This line maps the ids to themselves, which marks the initial namespace.
const std::string initialUserNamespace = "         0          0 4294967295\n";

// A system of these kernel settings and RLIMIT_NPROC whose /proc shows this process, pid 4242, as
// user `uid` with the effective capabilities `capEff`, in the user namespace of `uidMap`, beside
// 33 other tasks of its user and 500 of root's.
std::vector<FakeFile> systemOf(const std::string& threadsMax, const std::string& pidMax,
                               const std::string& processLimit, unsigned uid,
                               const std::string& capEff = "0000000000000000",
                               const std::string& uidMap = initialUserNamespace) {
    std::vector<FakeFile> files = kernelSettings(threadsMax, pidMax);
    // This process appears twice, as /proc/self and as /proc/4242, but counts once: user 1000 has
    // 1 + 1 + 32 = 34 tasks. Pid 901 has 32 threads in one process, so counting processes instead
    // of threads would give 3. With `uid` 0 the tasks of pids 1 and 612 belong to the same user,
    // which makes 34 + 500 = 534.
    files.insert(files.end(), {processLimitFile(processLimit),
                               {"/proc/self/status", statusText(uid, 1, capEff)},
                               {"/proc/self/uid_map", uidMap},
                               {"/proc/4242/status", statusText(uid, 1, capEff)},
                               process(1, 0, 1),
                               process(612, 0, 499),
                               process(900, uid, 1),
                               process(901, uid, 32)});
    return files;
}

struct ThreadCase {
    const char* name;
    std::vector<FakeFile> files;
    platform::ThreadLimitSource source;
    std::uint64_t threads;
    // Set only in the cases where the process limit is the one that binds; for the other sources
    // the result must carry no use at all.
    std::optional<platform::ProcessLimitUse> use;
};

class ThreadLimitTest : public ::testing::TestWithParam<ThreadCase> {};

// The process limit competes with what it leaves, the limit less the user's tasks, and not with
// its full value. threads-max and pid_max compete as they stand, without any tasks taken off.
TEST_P(ThreadLimitTest, IsTheSmallestOfTheKernelsSettingsAndWhatTheProcessLimitLeaves) {
    const ThreadCase& c = GetParam();
    const SystemFilesRoot system(c.files);
    const auto limit = platform::systemLimits(system.root()).threads;
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->source, c.source);
    EXPECT_EQ(limit->threads, c.threads);
    // Both sides must agree on having a value before the block below dereferences them; a mismatch
    // ends the test here.
    ASSERT_EQ(limit->processLimitUse.has_value(), c.use.has_value());
    if (c.use) {
        EXPECT_EQ(limit->processLimitUse->limit, c.use->limit);
        EXPECT_EQ(limit->processLimitUse->userTasks, c.use->userTasks);
    }
}

using enum platform::ThreadLimitSource;
// cap_sys_admin (bit 21) and cap_sys_resource (bit 24) alone.
const std::string sysAdmin = "0000000000200000";
// Each mask has a single bit set, so the two cases show that either capability alone lifts the
// limit.
const std::string sysResource = "0000000001000000";

// In PidMax the process limit leaves 96344 - 34 = 96310, above 32768, so pid_max wins.
// TieNamesTheFirst makes all three equal, as 32802 - 34 = 32768, and threads-max is named. A limit
// of 30 with 34 tasks must give 0 and not wrap. In RootOfAUserNamespaceIsBound, uid 0 maps to
// 100000 outside, so neither the id nor cap_sys_admin lifts the limit, and 700 - 534 = 166 threads
// remain.
INSTANTIATE_TEST_SUITE_P(
    Limits, ThreadLimitTest,
    ::testing::Values(
        ThreadCase{"PidMax", systemOf("192688", "32768", "96344", 1000), pidMax, 32768,
                   std::nullopt},
        ThreadCase{"ThreadsMax", systemOf("5000", "32768", "96344", 1000), threadsMax, 5000,
                   std::nullopt},
        // The user runs 33 tasks besides this process's one; root's 500 do not count.
        ThreadCase{"ProcessLimitLessTheUsersTasks", systemOf("192688", "4194304", "700", 1000),
                   processLimit, 666, platform::ProcessLimitUse{700, 34}},
        ThreadCase{"UserWhoseTasksFillTheLimit", systemOf("192688", "4194304", "30", 1000),
                   processLimit, 0, platform::ProcessLimitUse{30, 34}},
        ThreadCase{"TieNamesTheFirst", systemOf("32768", "32768", "32802", 1000), threadsMax, 32768,
                   std::nullopt},
        ThreadCase{"UnlimitedProcessLimit", systemOf("192688", "4194304", "unlimited", 1000),
                   threadsMax, 192688, std::nullopt},
        // The kernel lets root and the holders of these capabilities beyond RLIMIT_NPROC.
        ThreadCase{"RootIsNotBoundByTheProcessLimit", systemOf("192688", "4194304", "700", 0),
                   threadsMax, 192688, std::nullopt},
        ThreadCase{"CapSysAdminIsNotBound", systemOf("192688", "4194304", "700", 1000, sysAdmin),
                   threadsMax, 192688, std::nullopt},
        ThreadCase{"CapSysResourceIsNotBound",
                   systemOf("192688", "4194304", "700", 1000, sysResource), threadsMax, 192688,
                   std::nullopt},
        // Root of a user namespace is an ordinary user to the initial one, which counts.
        ThreadCase{
            "RootOfAUserNamespaceIsBound",
            systemOf("192688", "4194304", "700", 0, sysAdmin, "         0     100000      65536\n"),
            processLimit, 700 - 534, platform::ProcessLimitUse{700, 534}}),
    testsupport::caseName);

// The real system's limit, whatever it is, leaves this process room for one thread at least.
TEST(ThreadLimitOnThisMachine, LeavesRoomForAThread) {
    // Reads the real /proc, so the test checks only what holds on a machine able to run it,
    // without naming a source or a figure.
    const auto limit = platform::systemLimits().threads;
    ASSERT_TRUE(limit);
    EXPECT_GT(limit->threads, 0u);
    if (limit->processLimitUse) {
        // The count includes the asking process itself, so it cannot be 0.
        EXPECT_GE(limit->processLimitUse->userTasks, 1u);
    }
}

}  // namespace
