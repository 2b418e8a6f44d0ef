// The real tarvix program on a system whose limits the test makes up: inside a mount namespace
// of the program's own (unshare --mount), made-up files are mounted over /proc/meminfo, the
// kernel's thread settings and the process's memory cgroup hierarchy, where the program reads
// them as it reads the real ones. Nothing outside that namespace sees them, and no real cgroup or
// setting changes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/process.h"
#include "support/system_files_root.h"

namespace e2e {

// The machine's physical memory in whole MByte, as the system reports it.
inline std::int64_t physicalMByte() {
    return static_cast<std::int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) /
           static_cast<std::int64_t>(oneMByte);
}

// Where this process's memory cgroup lives: the hierarchy's mount point and the cgroup's path
// below the mounted root. A child process starts in the same cgroup.
struct MemoryCgroupPlace {
    std::filesystem::path mountPoint;
    std::filesystem::path relativePath;
    bool unified = false;  // cgroup v2
};

inline std::optional<MemoryCgroupPlace> memoryCgroupOfThisProcess() {
    std::ifstream cgroups("/proc/self/cgroup");
    std::optional<std::string> v1Path;
    std::optional<std::string> unifiedPath;
    for (std::string line; std::getline(cgroups, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        // Built by appending: g++ 12 at -O3 takes the insertion of "," + text for an overlapping
        // copy and warns.
        std::string controllers(1, ',');
        controllers.append(line, first + 1, second - first - 1);
        controllers.push_back(',');
        if (controllers.find(",memory,") != std::string::npos) {
            v1Path = line.substr(second + 1);
        } else if (line.compare(0, 3, "0::") == 0) {
            unifiedPath = line.substr(second + 1);
        }
    }
    const bool unified = !v1Path;
    const std::optional<std::string> path = unified ? unifiedPath : v1Path;
    if (!path) {
        return std::nullopt;
    }
    // Of the mounts that show the cgroup, the program reads the one that shows the most of its
    // ancestors, the first listed of those.
    std::optional<MemoryCgroupPlace> widest;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        const auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || words.end() - dash < 4) {
            continue;
        }
        const bool memoryHierarchy =
            unified ? dash[1] == "cgroup2"
                    : dash[1] == "cgroup" &&
                          ("," + dash[3] + ",").find(",memory,") != std::string::npos;
        if (!memoryHierarchy) {
            continue;
        }
        const auto relative = std::filesystem::path(*path).lexically_relative(words[3]);
        if (relative.empty() || *relative.begin() == "..") {
            continue;
        }
        MemoryCgroupPlace place{words[4], relative == "." ? "" : relative, unified};
        const auto depth = [](const MemoryCgroupPlace& p) {
            return std::distance(p.relativePath.begin(), p.relativePath.end());
        };
        if (!widest || depth(place) > depth(*widest)) {
            widest = place;
        }
    }
    return widest;
}

// What the faked system says. By default there is plenty of everything: MemAvailable above any
// machine's physical memory, no cgroup limit, room for 32,768 threads (kernel.pid_max); the
// physical memory and RLIMIT_NPROC are the machine's own (raising RLIMIT_NPROC may be refused
// even to root).
struct FakeLimits {
    unsigned long long availableMiB = 1ull << 40;
    std::optional<unsigned long long> cgroupLimitMiB;
    unsigned long long cgroupUsageMiB = 0;
    std::string threadsMax = "192688";
    std::string pidMax = "32768";
    std::string processLimit;  // RLIMIT_NPROC; empty: the test process's own
    // The user the program runs as (which takes root, see
    // MountedLimitsTest::whyTheProgramCannotRunAsItsUser); none: the test process's own. The
    // working directory becomes that user's.
    std::optional<uid_t> user;
};

// A user id of this test process's own, which no account and no other test uses, so that the
// tasks it runs are the ones the test starts.
inline uid_t userOfThisTest() {
    return 1'000'000 + static_cast<uid_t>(getpid());
}

class MountedLimitsTest : public ProgramTest {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(unshare) ||
            testsupport::runProcess(unshare, {"--mount", "/bin/true"}).exitCode != 0) {
            GTEST_SKIP() << "needs unshare --mount, which is refused here: no way to fake "
                            "the system's limits for the program alone";
        }
        cgroup_ = memoryCgroupOfThisProcess();
        if (!cgroup_) {
            GTEST_SKIP() << "no memory cgroup hierarchy is mounted";
        }
    }

    // Why runOn cannot start the program as the user of `limits`, or nothing when it can. Only
    // root may take another user's id. The check starts the program as runOn does, through
    // setpriv and then prlimit: setpriv still holds root's capabilities while it starts its
    // program, prlimit, started as the user, no longer does, so a directory on the program's path
    // that the user may not enter (a clone in root's home, mode 700) stops only the second start.
    std::optional<std::string> whyTheProgramCannotRunAsItsUser(const FakeLimits& limits) {
        if (geteuid() != 0) {
            return "the program can run as a user of the test's own only when the test runs as "
                   "root";
        }
        const auto result = runOn(limits, {"--version"});
        if (result.exitCode == 0) {
            return std::nullopt;
        }
        std::string reason = "the program does not start as user " + std::to_string(*limits.user) +
                             " (exit " + std::to_string(result.exitCode) +
                             "): " + result.standardError;
        while (!reason.empty() && reason.back() == '\n') {
            reason.pop_back();
        }
        return reason;
    }

    testsupport::ProcessResult runOn(const FakeLimits& limits,
                                     const std::vector<std::string>& arguments) {
        const testsupport::SystemFilesRoot fake;
        fake.add({"/proc/meminfo", testsupport::memInfoAvailable(limits.availableMiB)});
        fake.add({"/proc/sys/kernel/threads-max", limits.threadsMax + "\n"});
        fake.add({"/proc/sys/kernel/pid_max", limits.pidMax + "\n"});
        // The whole hierarchy is replaced, so that no real ancestor's limit counts.
        const std::filesystem::path leaf = "/cgroup" / cgroup_->relativePath;
        const char* limitFile = cgroup_->unified ? "memory.max" : "memory.limit_in_bytes";
        const char* usageFile = cgroup_->unified ? "memory.current" : "memory.usage_in_bytes";
        fake.add({(leaf / limitFile).string(),
                  limits.cgroupLimitMiB ? testsupport::cgroupBytes(*limits.cgroupLimitMiB)
                                        : (cgroup_->unified ? "max\n" : "9223372036854771712\n")});
        fake.add({(leaf / usageFile).string(), testsupport::cgroupBytes(limits.cgroupUsageMiB)});

        const std::string script =
            "fake=$1 cgroups=$2 work=$3 processes=$4 user=$5; shift 5\n"
            "for f in proc/meminfo proc/sys/kernel/threads-max proc/sys/kernel/pid_max; do\n"
            "  mount --bind \"$fake/$f\" \"/$f\" || exit 125\n"
            "done\n"
            "mount --bind \"$fake/cgroup\" \"$cgroups\" || exit 125\n"
            "cd \"$work\" || exit 125\n"
            "[ -z \"$processes\" ] || set -- prlimit --nproc=\"$processes\" \"$@\"\n"
            "[ -z \"$user\" ] ||\n"
            "  set -- setpriv --reuid=\"$user\" --regid=\"$user\" --clear-groups \"$@\"\n"
            "exec \"$@\"";
        std::string user;
        if (limits.user) {
            user = std::to_string(*limits.user);
            if (chown(directory_.path().c_str(), *limits.user, *limits.user) != 0) {
                ADD_FAILURE() << "the working directory cannot become user " << user << "'s";
            }
        }
        std::vector<std::string> words{"--mount",
                                       "/bin/sh",
                                       "-c",
                                       script,
                                       "sh",
                                       fake.root().string(),
                                       cgroup_->mountPoint.string(),
                                       directory_.path().string(),
                                       limits.processLimit,
                                       user,
                                       TARVIX_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        testsupport::ProcessOptions options = this->options();
        options.workingDirectory.clear();
        auto result = testsupport::runProcess(unshare, words, options);
        EXPECT_NE(result.exitCode, 125) << "faking the system failed: " << result.standardError;
        return result;
    }

    static constexpr const char* unshare = "/usr/bin/unshare";
    std::optional<MemoryCgroupPlace> cgroup_;
};

}  // namespace e2e
