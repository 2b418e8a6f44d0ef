/*
 * Collects a description of the machine from system calls and from the text files that the kernel
 * keeps under /proc and /sys. describeMachine fills the record in steps and leaves the file-based
 * facts to readSystemFiles, which takes the root directory as a parameter and so can read any tree
 * of the same layout. The helpers turn text into numbers and report what is missing or malformed
 * as 0, an empty list or unknownFact, so one absent file does not stop the rest.
 */
#include "platform/machine_facts.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/system_info.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened leaves the line empty, so callers see empty text rather than an
// error.
std::string firstLineOf(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return trimmedFact(line);
}

// Reads the leading number and ignores what follows it. Text without a number, or with one too
// large, gives 0, which callers cannot tell from a real 0.
std::int64_t numberIn(const std::string& text) {
    std::int64_t value = 0;
    std::istringstream stream(text);
    return (stream >> value) ? value : 0;
}

// The clock: the highest frequency cpufreq allows, else the "cpu MHz" that the kernel reports.
std::int64_t clockMhz(const fs::path& root) {
    const std::int64_t maxKhz =
        numberIn(firstLineOf(root / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    if (maxKhz > 0) {
        // Adding 500 rounds to the nearest MHz: 3599999 kHz becomes 3600499 / 1000 = 3600.
        return (maxKhz + 500) / 1000;
    }
    std::ifstream cpuinfo(root / "proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("cpu MHz", 0) != 0) {
            continue;
        }
        const auto colon = line.find(':');
        double mhz = 0;
        // A line whose value does not parse is passed over, so the first readable one decides.
        if (colon != std::string::npos && (std::istringstream(line.substr(colon + 1)) >> mhz)) {
            return std::llround(mhz);
        }
    }
    return 0;
}

std::vector<CacheFacts> firstProcessorCaches(const fs::path& root) {
    const fs::path cacheDirectory = root / "sys/devices/system/cpu/cpu0/cache";
    std::vector<std::pair<std::int64_t, CacheFacts> > indexed;
    std::error_code error;
    // With the error code a missing directory gives an empty range instead of an exception.
    for (const auto& entry : fs::directory_iterator(cacheDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("index", 0) != 0) {
            continue;
        }
        CacheFacts cache;
        cache.type = firstLineOf(entry.path() / "type");
        cache.level = static_cast<std::int32_t>(numberIn(firstLineOf(entry.path() / "level")));
        cache.sizeBytes = cacheSizeBytes(firstLineOf(entry.path() / "size"));
        cache.numSharing = processorsInMask(firstLineOf(entry.path() / "shared_cpu_map"));
        // The number after "index" is kept as the sort key because directories list their entries
        // in no fixed order. Compared as a number, index10 comes after index2.
        indexed.emplace_back(numberIn(name.substr(5)), cache);
    }
    std::sort(indexed.begin(), indexed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CacheFacts> caches;
    for (auto& [index, cache] : indexed) {
        caches.push_back(std::move(cache));
    }
    return caches;
}

std::vector<double> loadAverage(const fs::path& root) {
    std::istringstream stream(firstLineOf(root / "proc/loadavg"));
    std::vector<double> averages;
    double value = 0;
    // The size is tested first, so the fourth field is never read. Fewer than three numbers count
    // as none.
    while (averages.size() < 3 && stream >> value) {
        averages.push_back(value);
    }
    return averages.size() == 3 ? averages : std::vector<double>{};
}

std::string hostName() {
    char name[256] = {};
    // The last byte is held back and stays zero, so even a name that fills the buffer is
    // terminated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return unknownFact;
    }
    return name;
}
}  // namespace

// "32K" gives 32 << 10 = 32768, and a bare number is taken as bytes. A negative number or another
// unit, "KB" included, gives 0.
std::int64_t cacheSizeBytes(const std::string& text) {
    std::istringstream stream(text);
    std::int64_t value = 0;
    if (!(stream >> value) || value < 0) {
        return 0;
    }
    std::string unit;
    stream >> unit;
    if (unit.empty()) {
        return value;
    }
    if (unit == "K") {
        return value << 10;
    }
    if (unit == "M") {
        return value << 20;
    }
    if (unit == "G") {
        return value << 30;
    }
    return 0;
}

// Adds up the set bits digit by digit, so a mask of any length works. Characters that are not hex
// digits, such as the commas between groups, are skipped: "00000000,0000000f" gives 4.
std::int32_t processorsInMask(const std::string& mask) {
    std::int32_t count = 0;
    for (const char digit : mask) {
        const std::string_view hexDigits = "0123456789abcdef";
        const auto nibble = hexDigits.find(static_cast<char>(std::tolower(digit)));
        if (nibble != std::string_view::npos) {
            count += std::popcount(static_cast<unsigned>(nibble));
        }
    }
    return count;
}

// The paths joined to root must not start with a slash, since an absolute right-hand path would
// replace root.
void readSystemFiles(const fs::path& root, MachineFacts& facts) {
    facts.mhzPerCpu = clockMhz(root);
    const std::string governor =
        firstLineOf(root / "sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    facts.frequencyGovernor = governor.empty() ? unknownFact : governor;
    // An unreadable governor counts as no scaling, though its name is reported as unknown.
    facts.cpuScalingEnabled = !governor.empty() && governor != "performance";
    facts.caches = firstProcessorCaches(root);
    facts.loadAverage = loadAverage(root);
}

MachineFacts describeMachine() {
    MachineFacts facts;
    facts.hostName = hostName();
    facts.numCpus = static_cast<std::int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    facts.numCpusAllowed = static_cast<std::int32_t>(info.dwNumberOfProcessors);
    readSystemFiles("/", facts);
    facts.processor = identifyProcessor(&cpuid);
    return facts;
}

}  // namespace platform
