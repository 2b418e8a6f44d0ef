#include "platform/system_limits.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/cgroup_memory.h"
#include "platform/system_info.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// The system's files, named as the system names them, below the directory that stands for "/".
class SystemFiles {
  public:
    explicit SystemFiles(fs::path root) : root_(std::move(root)) {}

    const fs::path& root() const { return root_; }

    fs::path path(std::string_view absolutePath) const {
        return root_ / fs::path(absolutePath).relative_path();
    }

    std::optional<std::string> text(std::string_view absolutePath) const {
        std::ifstream in(path(absolutePath));
        if (!in) {
            return std::nullopt;
        }
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

  private:
    fs::path root_;
};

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

std::optional<std::uint64_t> readNumber(const SystemFiles& files, std::string_view absolutePath) {
    const auto text = files.text(absolutePath);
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
std::optional<std::uint64_t> numberAfter(const SystemFiles& files, std::string_view absolutePath,
                                         std::string_view key) {
    const auto text = files.text(absolutePath);
    const auto rest = text ? lineAfter(*text, key) : std::nullopt;
    return rest ? numberAt(*rest) : std::nullopt;
}

// MemAvailable of /proc/meminfo: what the kernel can give to new allocations without swapping.
std::optional<std::uint64_t> availableMemoryBytes(const SystemFiles& files) {
    const auto kibibytes = numberAfter(files, "/proc/meminfo", "MemAvailable:");
    return kibibytes ? std::optional<std::uint64_t>(*kibibytes * 1024) : std::nullopt;
}

// The soft RLIMIT_NPROC, the first number of its line in /proc/self/limits; nullopt when it is
// "unlimited" (and the hard limit with it).
std::optional<std::uint64_t> processLimit(const SystemFiles& files) {
    return numberAfter(files, "/proc/self/limits", "Max processes");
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
bool inInitialUserNamespace(const SystemFiles& files) {
    const auto map = files.text("/proc/self/uid_map");
    if (!map) {
        return true;
    }
    std::istringstream fields(*map);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    return words == std::vector<std::string>{"0", "0", "4294967295"};
}

// The kernel lets these create tasks beyond RLIMIT_NPROC.
bool exemptFromProcessLimit(const SystemFiles& files, const ProcessStatus& self) {
    constexpr std::uint64_t capSysAdmin = std::uint64_t{1} << 21;
    constexpr std::uint64_t capSysResource = std::uint64_t{1} << 24;
    return inInitialUserNamespace(files) &&
           (self.realUid == 0 || (self.effectiveCapabilities & (capSysAdmin | capSysResource)));
}

// The tasks of all processes whose real user is `uid`, over the processes that /proc shows.
std::uint64_t tasksOfUser(const SystemFiles& files, std::uint64_t uid) {
    std::uint64_t tasks = 0;
    std::error_code error;
    for (fs::directory_iterator entry(files.path("/proc"), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process that ends meanwhile has no status file any more, and no tasks.
        const auto status = files.text("/proc/" + name + "/status");
        const auto process = status ? statusIn(*status) : std::nullopt;
        if (process && process->realUid == uid) {
            tasks += process->threads;
        }
    }
    return tasks;
}

// What RLIMIT_NPROC leaves for this process's threads; nullopt where it does not bind.
std::optional<ThreadLimit> processLimitThreads(const SystemFiles& files) {
    const auto limit = processLimit(files);
    if (!limit) {
        return std::nullopt;
    }
    const auto ownStatus = files.text("/proc/self/status");
    const auto self = ownStatus ? statusIn(*ownStatus) : std::nullopt;
    if (!self) {
        return ThreadLimit{ThreadLimitSource::processLimit, *limit, std::nullopt};
    }
    if (exemptFromProcessLimit(files, *self)) {
        return std::nullopt;
    }
    const std::uint64_t tasks = tasksOfUser(files, self->realUid);
    return ThreadLimit{ThreadLimitSource::processLimit, *limit - std::min(*limit, tasks),
                       ProcessLimitUse{*limit, tasks}};
}

std::optional<ThreadLimit> threadLimit(const SystemFiles& files) {
    std::optional<ThreadLimit> smallest;
    keepSmaller(smallest, kernelSetting(ThreadLimitSource::threadsMax,
                                        readNumber(files, "/proc/sys/kernel/threads-max")));
    keepSmaller(smallest, kernelSetting(ThreadLimitSource::pidMax,
                                        readNumber(files, "/proc/sys/kernel/pid_max")));
    keepSmaller(smallest, processLimitThreads(files));
    return smallest;
}

MemoryFigures memoryFigures(const SystemFiles& files) {
    const std::uint64_t physical = physicalMemoryBytes();
    return {physical > 0 ? std::optional<std::uint64_t>(physical) : std::nullopt,
            availableMemoryBytes(files), memoryCgroupRoom(files.root())};
}
}  // namespace

SystemLimits systemLimits(const fs::path& root) {
    const SystemFiles files(root);
    return {threadLimit(files), memoryLimit(memoryFigures(files))};
}

SystemLimits systemLimits() {
    return systemLimits("/");
}

}  // namespace platform
