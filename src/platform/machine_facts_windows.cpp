/*
 * Describes the machine through Windows system calls and the cpuid instruction. describeMachine
 * fills the record directly, and the fields it does not set, such as the load average and the
 * frequency governor, keep their initial values.
 */
#include "platform/machine_facts.h"

#include <algorithm>
#include <bit>

#include "platform/windows_names.h"

namespace platform {
namespace {
std::string computerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // The size goes in as the buffer's capacity and comes back as the name's length without the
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
    // This first call has no buffer and serves only to learn how many bytes the second one needs.
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (entries.empty() || !GetLogicalProcessorInformation(entries.data(), &bytes)) {
        return {};
    }
    std::vector<CacheFacts> caches;
    for (const auto& entry : entries) {
        // Bit 0 of the mask stands for processor 0, so caches that serve only other processors
        // drop out.
        if (entry.Relationship != RelationCache || (entry.ProcessorMask & 1) == 0) {
            continue;
        }
        CacheFacts cache;
        cache.type = cacheTypeName(entry.Cache.Type);
        cache.level = entry.Cache.Level;
        cache.sizeBytes = entry.Cache.Size;
        // Each set bit is one processor that shares the cache: a mask of 0x3 gives 2.
        cache.numSharing = std::popcount(static_cast<std::uint64_t>(entry.ProcessorMask));
        caches.push_back(cache);
    }
    // Within a level the type's name decides, so level 1 lists Data before Instruction.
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

}  // namespace platform
