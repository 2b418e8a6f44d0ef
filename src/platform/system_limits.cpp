#include "platform/system_limits.h"

#include "platform/system_info.h"

#ifdef _WIN32
#include "platform/windows_names.h"
#else
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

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

void keepSmaller(std::optional<ThreadLimit>& smallest, std::optional<ThreadLimit> limit) {
    if (limit && (!smallest || limit->threads < smallest->threads)) {
        smallest = limit;
    }
}

std::optional<ThreadLimit> kernelSetting(ThreadLimitSource source,
                                         std::optional<std::uint64_t> threads) {
    if (!threads) {
        return std::nullopt;
    }
    return ThreadLimit{source, *threads, std::nullopt};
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

std::optional<std::string> readText(std::string_view absolutePath) {
    std::ifstream in(systemPath(absolutePath));
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<std::uint64_t> readNumber(std::string_view absolutePath) {
    const auto text = readText(absolutePath);
    return text ? numberAt(*text) : std::nullopt;
}

// The rest of the first line of `text` that begins with `key`.
std::optional<std::string_view> lineAfter(std::string_view text, std::string_view key) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.substr(0, key.size()) == key) {
            return line.substr(key.size());
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The number after `key` on its line of the file.
std::optional<std::uint64_t> numberAfter(std::string_view absolutePath, std::string_view key) {
    const auto text = readText(absolutePath);
    const auto rest = text ? lineAfter(*text, key) : std::nullopt;
    return rest ? numberAt(*rest) : std::nullopt;
}

// MemAvailable of /proc/meminfo: what the kernel can give to new allocations without swapping.
std::optional<std::uint64_t> availableMemoryBytes() {
    const auto kibibytes = numberAfter("/proc/meminfo", "MemAvailable:");
    return kibibytes ? std::optional<std::uint64_t>(*kibibytes * 1024) : std::nullopt;
}

// The soft RLIMIT_NPROC, the first number of its line in /proc/self/limits; nullopt when it is
// "unlimited" (and the hard limit with it).
std::optional<std::uint64_t> processLimit() {
    return numberAfter("/proc/self/limits", "Max processes");
}

// What a task's status file tells about the task's process.
struct ProcessStatus {
    std::uint64_t realUid;
    std::uint64_t threads;
    std::uint64_t effectiveCapabilities;
};

std::optional<ProcessStatus> statusIn(std::string_view status) {
    const auto uids = lineAfter(status, "Uid:");
    const auto threads = lineAfter(status, "Threads:");
    const auto uid = uids ? numberAt(*uids) : std::nullopt;
    const auto count = threads ? numberAt(*threads) : std::nullopt;
    if (!uid || !count) {
        return std::nullopt;
    }
    std::uint64_t capabilities = 0;
    if (const auto field = lineAfter(status, "CapEff:")) {
        const auto digits = field->find_first_not_of(" \t");
        if (digits != std::string_view::npos) {
            std::from_chars(field->data() + digits, field->data() + field->size(), capabilities,
                            16);
        }
    }
    return ProcessStatus{*uid, *count, capabilities};
}

// A process outside the initial user namespace sees a uid_map other than the whole range mapped
// onto itself; a kernel without user namespaces has no such file.
bool inInitialUserNamespace() {
    const auto map = readText("/proc/self/uid_map");
    if (!map) {
        return true;
    }
    std::istringstream fields(*map);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    return words == std::vector<std::string>{"0", "0", "4294967295"};
}

// The kernel lets these create tasks beyond RLIMIT_NPROC.
bool exemptFromProcessLimit(const ProcessStatus& self) {
    constexpr std::uint64_t capSysAdmin = std::uint64_t{1} << 21;
    constexpr std::uint64_t capSysResource = std::uint64_t{1} << 24;
    return inInitialUserNamespace() &&
           (self.realUid == 0 || (self.effectiveCapabilities & (capSysAdmin | capSysResource)));
}

// The tasks of all processes whose real user is `uid`, over the processes that /proc shows.
std::uint64_t tasksOfUser(std::uint64_t uid) {
    std::uint64_t tasks = 0;
    std::error_code error;
    for (fs::directory_iterator entry(systemPath("/proc"), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that ends meanwhile has no status file any more, and no tasks.
        const auto status = readText("/proc/" + name + "/status");
        const auto process = status ? statusIn(*status) : std::nullopt;
        if (process && process->realUid == uid) {
            tasks += process->threads;
        }
    }
    return tasks;
}

// What RLIMIT_NPROC leaves for this process's threads; nullopt where it does not bind.
std::optional<ThreadLimit> processLimitThreads() {
    const auto limit = processLimit();
    if (!limit) {
        return std::nullopt;
    }
    const auto ownStatus = readText("/proc/self/status");
    const auto self = ownStatus ? statusIn(*ownStatus) : std::nullopt;
    if (!self) {
        return ThreadLimit{ThreadLimitSource::processLimit, *limit, std::nullopt};
    }
    if (exemptFromProcessLimit(*self)) {
        return std::nullopt;
    }
    const std::uint64_t tasks = tasksOfUser(self->realUid);
    return ThreadLimit{ThreadLimitSource::processLimit, *limit - std::min(*limit, tasks),
                       ProcessLimitUse{*limit, tasks}};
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
    keepSmaller(smallest, kernelSetting(ThreadLimitSource::threadsMax,
                                        readNumber("/proc/sys/kernel/threads-max")));
    keepSmaller(smallest,
                kernelSetting(ThreadLimitSource::pidMax, readNumber("/proc/sys/kernel/pid_max")));
    keepSmaller(smallest, processLimitThreads());
    return smallest;
}

#endif

}  // namespace platform
