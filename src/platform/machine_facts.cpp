/*
 * Collects the facts about the computer that describeMachine returns. The processor's vendor,
 * model and hypervisor bit come from CPUID leaves, read through a function that the caller passes
 * in. The rest comes from system calls and, outside Windows, from files that readSystemFiles looks
 * up below a given root. A host name, clock or list that cannot be read becomes unknownFact, 0 or
 * empty.
 */
#include "platform/machine_facts.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/system_info.h"
#include "platform/windows_names.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {
namespace {
constexpr std::uint32_t vendorLeaf = 0;
constexpr std::uint32_t featureLeaf = 1;
// Bit 31 of ECX in leaf 1, which hypervisors set for their guests and real processors leave at 0.
constexpr std::uint32_t hypervisorBit = 1u << 31;
constexpr std::uint32_t extendedLeaves = 0x8000'0000;
constexpr std::uint32_t firstBrandLeaf = 0x8000'0002;
constexpr std::uint32_t lastBrandLeaf = 0x8000'0004;
constexpr std::uint32_t frequencyLeaf = 0x16;

// Appends the bytes as they lie in memory, the lowest first on a little-endian processor:
// 0x64636261 gives "abcd".
void appendRegister(std::string& text, std::uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    text.append(bytes, sizeof bytes);
}

// Without its padding: brand strings end in NULs and some begin or end with spaces.
std::string trimmed(std::string text) {
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
}  // namespace

ProcessorIdentity identifyProcessor(CpuidFunction cpuidOf) {
    ProcessorIdentity identity;
    const CpuidRegisters leaf0 = cpuidOf(vendorLeaf, 0);
    // The vendor text lies in EBX, EDX and ECX, in this order; any other would scramble it.
    appendRegister(identity.vendor, leaf0.ebx);
    appendRegister(identity.vendor, leaf0.edx);
    appendRegister(identity.vendor, leaf0.ecx);
    identity.vendor = trimmed(identity.vendor);
    // EAX of leaf 0 is the highest basic leaf. A leaf beyond it may answer with data that means
    // something else, so it is not asked.
    if (leaf0.eax >= featureLeaf) {
        identity.hypervisorPresent = (cpuidOf(featureLeaf, 0).ecx & hypervisorBit) != 0;
    }
    // The same check for the extended range. The three brand leaves give 16 bytes each, 48 in all.
    if (cpuidOf(extendedLeaves, 0).eax >= lastBrandLeaf) {
        std::string brand;
        for (std::uint32_t leaf = firstBrandLeaf; leaf <= lastBrandLeaf; ++leaf) {
            const CpuidRegisters registers = cpuidOf(leaf, 0);
            appendRegister(brand, registers.eax);
            appendRegister(brand, registers.ebx);
            appendRegister(brand, registers.ecx);
            appendRegister(brand, registers.edx);
        }
        identity.modelName = trimmed(brand);
    }
    // Registers full of zeros end up here too, because trimmed cuts the text at its first NUL.
    if (identity.vendor.empty()) {
        identity.vendor = unknownFact;
    }
    if (identity.modelName.empty()) {
        identity.modelName = unknownFact;
    }
    return identity;
}

// The base frequency in MHz stands in the low 16 bits of EAX. The result is 0 when the processor
// does not reach this leaf or the leaf itself holds 0.
std::int64_t nominalMhz(CpuidFunction cpuidOf) {
    if (cpuidOf(vendorLeaf, 0).eax < frequencyLeaf) {
        return 0;
    }
    return cpuidOf(frequencyLeaf, 0).eax & 0xFFFF;
}

#ifdef _WIN32

namespace {
std::string computerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the size of the buffer and comes back as the length of the name without its
    // terminator.
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) {
        return unknownFact;
    }
    return std::string(name, size);
}

const char* cacheTypeName(PROCESSOR_CACHE_TYPE type) {
    switch (type) {
        case CacheData:
            return "Data";
        case CacheInstruction:
            return "Instruction";
        case CacheUnified:
            return "Unified";
        default:
            return "Trace";
    }
}

// The caches that processor 0 uses, each once.
std::vector<CacheFacts> firstProcessorCaches() {
    DWORD bytes = 0;
    // Without a buffer the call fails but sets bytes to the size needed; the second call fills the
    // entries.
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (entries.empty() || !GetLogicalProcessorInformation(entries.data(), &bytes)) {
        return {};
    }
    std::vector<CacheFacts> caches;
    for (const auto& entry : entries) {
        // Bit 0 of the mask stands for processor 0. The set bits are the processors that share the
        // cache, so a mask of 0x3 gives numSharing 2.
        if (entry.Relationship != RelationCache || (entry.ProcessorMask & 1) == 0) {
            continue;
        }
        CacheFacts cache;
        cache.type = cacheTypeName(entry.Cache.Type);
        cache.level = entry.Cache.Level;
        cache.sizeBytes = entry.Cache.Size;
        cache.numSharing = std::popcount(static_cast<std::uint64_t>(entry.ProcessorMask));
        caches.push_back(cache);
    }
    // By level, then by the type's name: Data and Instruction of level 1 come before Unified of
    // level 2.
    std::sort(caches.begin(), caches.end(), [](const CacheFacts& a, const CacheFacts& b) {
        return a.level != b.level ? a.level < b.level : a.type < b.type;
    });
    return caches;
}
}  // namespace

MachineFacts describeMachine() {
    MachineFacts facts;
    facts.hostName = computerName();
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    facts.numCpus = static_cast<std::int32_t>(info.dwNumberOfProcessors);
    facts.numCpusAllowed = facts.numCpus;
    facts.mhzPerCpu = nominalMhz(&cpuid);
    facts.caches = firstProcessorCaches();
    facts.processor = identifyProcessor(&cpuid);
    return facts;
}

#else

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, which numberIn turns into 0.
std::string firstLineOf(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return trimmed(line);
}

// Reads the number at the start and ignores what follows; 0 when there is none or it does not fit.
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
        // The file gives kHz, and the 500 rounds to the nearest MHz: 3599999 becomes 3600.
        return (maxKhz + 500) / 1000;
    }
    std::ifstream cpuinfo(root / "proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // Searching backwards from position 0 can match only at the start of the line. The first
        // such line with a readable number decides.
        if (line.rfind("cpu MHz", 0) != 0) {
            continue;
        }
        const auto colon = line.find(':');
        double mhz = 0;
        if (colon != std::string::npos && (std::istringstream(line.substr(colon + 1)) >> mhz)) {
            return std::llround(mhz);
        }
    }
    return 0;
}

std::vector<CacheFacts> firstProcessorCaches(const fs::path& root) {
    const fs::path cacheDirectory = root / "sys/devices/system/cpu/cpu0/cache";
    std::vector<std::pair<std::int64_t, CacheFacts> > indexed;
    // Lets a missing cache directory give an empty loop instead of an exception.
    std::error_code error;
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
        // The directory comes in no fixed order, so the number behind "index" is kept for sorting.
        // As a number, 10 comes after 2; as text it would come before.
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
    // Stops after three values, as the line goes on with process counts. With fewer than three the
    // result is empty, so callers see three averages or none.
    while (averages.size() < 3 && stream >> value) {
        averages.push_back(value);
    }
    return averages.size() == 3 ? averages : std::vector<double>{};
}

std::string hostName() {
    char name[256] = {};
    // One byte less than the buffer: a name cut short may come without a terminator, and the last
    // zero then ends it.
    if (gethostname(name, sizeof name - 1) != 0) {
        return unknownFact;
    }
    return name;
}
}  // namespace

// Sizes such as "32K" are read as a number and a unit: 32 << 10 gives 32768. A bare number counts
// as bytes, and an unknown unit gives 0.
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

std::int32_t processorsInMask(const std::string& mask) {
    std::int32_t count = 0;
    for (const char digit : mask) {
        const std::string_view hexDigits = "0123456789abcdef";
        // The position in hexDigits is the digit's value. The commas between groups are not found
        // and add nothing, so "00000000,00000003" gives 2.
        const auto nibble = hexDigits.find(static_cast<char>(std::tolower(digit)));
        if (nibble != std::string_view::npos) {
            count += std::popcount(static_cast<unsigned>(nibble));
        }
    }
    return count;
}

// Sets only what comes from files below root; the names and processor counts in facts stay as they
// were.
void readSystemFiles(const fs::path& root, MachineFacts& facts) {
    facts.mhzPerCpu = clockMhz(root);
    const std::string governor =
        firstLineOf(root / "sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    facts.frequencyGovernor = governor.empty() ? unknownFact : governor;
    // Every governor but "performance" counts as scaling; without a governor file scaling counts
    // as off.
    facts.cpuScalingEnabled = !governor.empty() && governor != "performance";
    facts.caches = firstProcessorCaches(root);
    facts.loadAverage = loadAverage(root);
}

MachineFacts describeMachine() {
    MachineFacts facts;
    facts.hostName = hostName();
    // Counts the processors online whatever the affinity of this process, so the allowed ones are
    // asked for separately.
    facts.numCpus = static_cast<std::int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    facts.numCpusAllowed = static_cast<std::int32_t>(info.dwNumberOfProcessors);
    readSystemFiles("/", facts);
    facts.processor = identifyProcessor(&cpuid);
    return facts;
}

#endif

}  // namespace platform
