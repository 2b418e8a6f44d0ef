#include "platform/system_limits.h"

#include "platform/system_info.h"

#ifdef _WIN32
#include "platform/windows_names.h"
#else
#include <sys/resource.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/cgroup_memory.h"
#endif

#include "platform/test_seams.h"

namespace platform {
namespace {

// Each keepSmaller keeps the smaller limit, the one already held on a tie.
void keepSmaller(std::optional<MemoryLimit>& smallest, MemoryLimitSource source,
                 std::optional<std::uint64_t> bytes) {
    if (bytes && (!smallest || *bytes < smallest->bytes)) {
        smallest = MemoryLimit{source, *bytes};
    }
}
}  // namespace

#ifdef _WIN32

std::optional<MemoryLimit> memoryLimit() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    std::optional<MemoryLimit> smallest;
    keepSmaller(smallest, MemoryLimitSource::physicalMemory,
                std::optional<std::uint64_t>(status.ullTotalPhys));
    keepSmaller(smallest, MemoryLimitSource::availableMemory,
                std::optional<std::uint64_t>(status.ullAvailPhys));
    return smallest;
}

// Windows sets no count of threads; address space and commit limit bound them, and those show
// when a thread is created.
std::optional<ThreadLimit> threadLimit() {
    return std::nullopt;
}

#else

namespace {
namespace fs = std::filesystem;

void keepSmaller(std::optional<ThreadLimit>& smallest, ThreadLimitSource source,
                 std::optional<std::uint64_t> threads) {
    if (threads && (!smallest || *threads < smallest->threads)) {
        smallest = ThreadLimit{source, *threads};
    }
}

fs::path systemPath(std::string_view absolutePath) {
    const std::string& fakeRoot = testSeams().systemFileRoot;
    const fs::path root = fakeRoot.empty() ? fs::path("/") : fs::path(fakeRoot);
    return root / fs::path(absolutePath).relative_path();
}

std::optional<std::uint64_t> numberAt(std::string_view text) {
    const auto first = text.find_first_of("0123456789");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + first, text.data() + text.size(), value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> readNumber(std::string_view absolutePath) {
    std::ifstream in(systemPath(absolutePath));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return numberAt(text);
}

// MemAvailable of /proc/meminfo: what the kernel can give to new allocations without swapping.
std::optional<std::uint64_t> availableMemoryBytes() {
    std::ifstream in(systemPath("/proc/meminfo"));
    std::string line;
    constexpr std::string_view key = "MemAvailable:";
    while (std::getline(in, line)) {
        if (std::string_view(line).substr(0, key.size()) == key) {
            const auto kibibytes = numberAt(std::string_view(line).substr(key.size()));
            if (kibibytes) {
                return *kibibytes * 1024;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> processLimitThreads() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}
}  // namespace

std::optional<MemoryLimit> memoryLimit() {
    std::optional<MemoryLimit> smallest;
    const std::uint64_t physical = physicalMemoryBytes();
    keepSmaller(smallest, MemoryLimitSource::physicalMemory,
                physical > 0 ? std::optional<std::uint64_t>(physical) : std::nullopt);
    keepSmaller(smallest, MemoryLimitSource::availableMemory, availableMemoryBytes());
    keepSmaller(smallest, MemoryLimitSource::memoryCgroup, memoryCgroupRoom(systemPath("/")));
    return smallest;
}

std::optional<ThreadLimit> threadLimit() {
    std::optional<ThreadLimit> smallest;
    keepSmaller(smallest, ThreadLimitSource::threadsMax,
                readNumber("/proc/sys/kernel/threads-max"));
    keepSmaller(smallest, ThreadLimitSource::pidMax, readNumber("/proc/sys/kernel/pid_max"));
    keepSmaller(smallest, ThreadLimitSource::processLimit, processLimitThreads());
    return smallest;
}

#endif

}  // namespace platform
