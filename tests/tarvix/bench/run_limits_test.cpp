// Runs that the system's limits refuse before the first of them: which limit, and the German
// line that names it. The system's files are faked below a directory of the test's own.
#include "tarvix/bench/run_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system_info.h"
#include "platform/system_limits.h"
#include "support/case_names.h"
#include "support/child.h"
#include "support/system_files_root.h"

namespace {

using testsupport::FakeFile;
using testsupport::PrintTo;
constexpr std::int64_t mebibyte = 1'048'576;

tarvix::RunSettings storing(std::int64_t mebibytes) {
    tarvix::RunSettings run;
    run.bufferSize = mebibytes * mebibyte;
    return run;
}

tarvix::RunSettings drawingOnly(std::int64_t mebibytes) {
    tarvix::RunSettings run = storing(mebibytes);
    run.writeToMemory = false;
    run.writeToFile = false;
    return run;
}

TEST(RunMemory, CountsTheRecordsWithTheBuffersAndAlsoWithoutThem) {
    const std::uint64_t buffers = std::uint64_t{4} * 256 * mebibyte;
    const std::uint64_t withBuffers = tarvix::runMemoryBytes(4, storing(256));
    EXPECT_GT(withBuffers, buffers);
    EXPECT_EQ(tarvix::runMemoryBytes(4, drawingOnly(256)), withBuffers - buffers);
    // The records of 300,000,000 workers alone take more than 20 GB.
    EXPECT_GT(tarvix::runMemoryBytes(300'000'000, drawingOnly(256)), 20'000'000'000u);
}

TEST(RunMemory, SaturatesInsteadOfWrappingAround) {
    EXPECT_EQ(tarvix::runMemoryBytes(std::numeric_limits<std::int32_t>::max(),
                                     storing(std::numeric_limits<std::int32_t>::max())),
              std::numeric_limits<std::uint64_t>::max());
}

const std::string v1Cgroup = "4:memory:/jobs/run7\n0::/\n";
const std::string v1Mount =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
const std::string cgroupDirectory = "/sys/fs/cgroup/memory/jobs/run7/";

// A system with plenty of everything unless a case says otherwise: MemAvailable above any
// machine's physical memory, no cgroup limit, and room for 32,768 threads.
std::vector<FakeFile> systemWith(std::vector<FakeFile> files) {
    std::vector<FakeFile> all{{"/proc/meminfo", testsupport::memInfoAvailable(1ull << 40)},
                              {"/proc/self/cgroup", v1Cgroup},
                              {"/proc/self/mountinfo", v1Mount},
                              {"/proc/sys/kernel/threads-max", "192688\n"},
                              {"/proc/sys/kernel/pid_max", "32768\n"}};
    for (FakeFile& file : files) {
        all.push_back(std::move(file));
    }
    return all;
}

std::vector<FakeFile> cgroupRoom(unsigned long long limitMib, unsigned long long usageMib) {
    return systemWith(
        {{cgroupDirectory + "memory.limit_in_bytes", testsupport::cgroupBytes(limitMib)},
         {cgroupDirectory + "memory.usage_in_bytes", testsupport::cgroupBytes(usageMib)}});
}

tarvix::RunSettings keepingPassTimes(tarvix::RunSettings run, std::int32_t iterations) {
    run.iterations = iterations;
    run.keepPassTimes = true;
    return run;
}

// A user of RLIMIT_NPROC `limit` who runs `tasks` tasks: this process's one thread and the rest in
// one other process.
std::vector<FakeFile> userWithTasks(unsigned limit, unsigned tasks) {
    const auto status = [](unsigned threads) {
        return "Name:\ttarvix\nUid:\t1000\t1000\t1000\t1000\nThreads:\t" + std::to_string(threads) +
               "\nCapEff:\t0000000000000000\n";
    };
    return systemWith({{"/proc/self/limits", "Max processes             " + std::to_string(limit) +
                                                 "                   " + std::to_string(limit) +
                                                 "                   " + "processes \n"},
                       {"/proc/self/status", status(1)},
                       {"/proc/4242/status", status(1)},
                       {"/proc/77/status", status(tasks - 1)}});
}

std::uint64_t physicalMByte() {
    return platform::physicalMemoryBytes() / mebibyte;
}

struct LimitCase {
    const char* name;
    std::vector<FakeFile> files;
    std::int32_t threadCount;
    tarvix::RunSettings run;
    std::string standardError;  // empty: the runs fit
};

class RunLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RunLimitsTest, RefusesWithTheLineThatNamesTheLimitOrLetsTheRunsFit) {
    const LimitCase& c = GetParam();
    const testsupport::SystemFilesRoot system(c.files);
    const platform::SystemLimits limits = platform::systemLimits(system.root());
    const auto result = testsupport::runInChild(
        [&] { tarvix::refuseRunsBeyondLimits(c.threadCount, c.run, limits); });
    EXPECT_EQ(result.exitCode, c.standardError.empty() ? 0 : 1);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, "");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RunLimitsTest,
    ::testing::Values(
        LimitCase{"BuffersBeyondTheCgroupsRoom", cgroupRoom(512, 12), 2, storing(300),
                  "FEHLER: 2 x 300 MByte übersteigen den freien Speicher der cgroup von 500 "
                  "MByte.\n"},
        LimitCase{"BuffersWithinTheCgroupsRoom", cgroupRoom(512, 12), 2, storing(249), ""},
        LimitCase{"BuffersBeyondTheAvailableMemory",
                  systemWith({{"/proc/meminfo", testsupport::memInfoAvailable(1000)}}), 15,
                  storing(100),
                  "FEHLER: 15 x 100 MByte übersteigen den verfügbaren Arbeitsspeicher von 1000 "
                  "MByte.\n"},
        LimitCase{"BuffersBeyondThePhysicalMemory", systemWith({}), 1,
                  storing(static_cast<std::int64_t>(physicalMByte()) + 1),
                  "FEHLER: 1 x " + std::to_string(physicalMByte() + 1) +
                      " MByte übersteigen den Arbeitsspeicher von " +
                      std::to_string(physicalMByte()) + " MByte.\n"},
        // The buffers fill the room exactly; the records do not fit beside them.
        LimitCase{"RecordsBesideBuffersThatFillTheRoom", cgroupRoom(212, 12), 2, storing(100),
                  "FEHLER: 2 x 100 MByte samt Verwaltungsdaten (1 MByte) übersteigen den freien "
                  "Speicher der cgroup von 200 MByte.\n"},
        // Each worker's record, handle and thread.
        LimitCase{"RecordsWithoutBuffers", cgroupRoom(13, 12), 16'384, drawingOnly(256),
                  "FEHLER: Verwaltungsdaten von 16384 Threads (515 MByte) übersteigen den freien "
                  "Speicher der cgroup von 1 MByte.\n"},
        // With result files each worker keeps the times of its first 2^20 passes, held twice
        // at the end of the run: 24 MiB per worker.
        LimitCase{"PassTimesKeptForTheResultFiles",
                  systemWith({{"/proc/meminfo", testsupport::memInfoAvailable(2000)}}), 200,
                  keepingPassTimes(drawingOnly(1), 2'000'000'000),
                  "FEHLER: Verwaltungsdaten von 200 Threads (4807 MByte) übersteigen den "
                  "verfügbaren Arbeitsspeicher von 2000 MByte.\n"},
        LimitCase{"PassTimesOfAFewPasses",
                  systemWith({{"/proc/meminfo", testsupport::memInfoAvailable(2000)}}), 200,
                  keepingPassTimes(drawingOnly(1), 12), ""},
        LimitCase{"ThreadsBeyondPidMax", systemWith({}), 32'769, drawingOnly(1),
                  "FEHLER: 32769 Threads übersteigen die Höchstzahl von 32768 Threads "
                  "(kernel.pid_max).\n"},
        LimitCase{"ThreadsUpToTheLimit", systemWith({}), 32'768, drawingOnly(1), ""},
        // RLIMIT_NPROC of 60 for a user who runs 34 tasks, this process's among them.
        LimitCase{"ThreadsBeyondWhatTheProcessLimitLeaves", userWithTasks(60, 34), 40,
                  drawingOnly(1),
                  "FEHLER: 40 Threads übersteigen die Höchstzahl von 26 Threads (RLIMIT_NPROC: 60 "
                  "je Benutzer, davon belegt: 34).\n"},
        LimitCase{"ThreadsUpToWhatTheProcessLimitLeaves", userWithTasks(60, 34), 26, drawingOnly(1),
                  ""},
        // The thread limit speaks first: the count is what the user has to change.
        LimitCase{"ThreadsBeyondThreadsMaxBeforeMemory",
                  systemWith({{"/proc/sys/kernel/threads-max", "100\n"},
                              {"/proc/meminfo", testsupport::memInfoAvailable(1)}}),
                  101, storing(1),
                  "FEHLER: 101 Threads übersteigen die Höchstzahl von 100 Threads "
                  "(kernel.threads-max).\n"}),
    testsupport::caseName);

}  // namespace
