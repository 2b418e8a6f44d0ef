// A directory that stands for "/" where the program reads the system's files below a root it is
// given (systemLimits(root), readSystemFiles(root, ...)): /proc/meminfo, /proc/self/cgroup and
// mountinfo, /proc/sys/kernel/*, the cgroup's own files. The functions read it in the test's own
// process; the real program meets made-up files in e2e/mounted_limits.h instead.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace testsupport {

struct FakeFile {
    std::string path;  // absolute, as the system names it
    std::string contents;
};

class SystemFilesRoot {
  public:
    explicit SystemFilesRoot(const std::vector<FakeFile>& files = {}) {
        for (const FakeFile& file : files) {
            add(file);
        }
    }

    void add(const FakeFile& file) const {
        const std::filesystem::path path =
            root() / std::filesystem::path(file.path).relative_path();
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, file.contents);
    }

    const std::filesystem::path& root() const { return directory_.path(); }

  private:
    TemporaryDirectory directory_;
};

// The bytes of `mebibytes` MiB as a cgroup file writes them.
inline std::string cgroupBytes(unsigned long long mebibytes) {
    return std::to_string(mebibytes * 1'048'576) + "\n";
}

// /proc/meminfo with the given MemAvailable.
inline std::string memInfoAvailable(unsigned long long mebibytes) {
    return "MemTotal:       99999999 kB\nMemFree:            1000 kB\nMemAvailable:   " +
           std::to_string(mebibytes * 1024) + " kB\nBuffers:            5 kB\n";
}

}  // namespace testsupport
