// What the machine tells about itself for the record of a measurement: host, processor, caches,
// clock, frequency policy, virtualisation and load. Facts a system does not offer stay at their
// "unknown" values (empty texts and lists, 0, "unknown"), never guessed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/processor.h"

namespace platform {

inline constexpr const char* unknownFact = "unknown";

struct CacheFacts {
    std::string type;  // "Data", "Instruction" or "Unified"
    std::int32_t level = 0;
    std::int64_t sizeBytes = 0;
    std::int32_t numSharing = 0;  // logical processors that share one such cache
};

struct ProcessorIdentity {
    std::string vendor;              // CPUID leaf 0, e.g. "AuthenticAMD"
    std::string modelName;           // the brand string of CPUID leaves 0x80000002 to 0x80000004
    bool hypervisorPresent = false;  // CPUID leaf 1, ECX bit 31
};

struct MachineFacts {
    std::string hostName;
    std::int32_t numCpus = 0;  // logical processors of the machine
    // The logical processors that this process may run on (taskset and cpusets respected on
    // Linux; on Windows those of GetSystemInfo), over which the runs spread their workers.
    std::int32_t numCpusAllowed = 0;
    std::int64_t mhzPerCpu = 0;  // nominal or current clock, 0 when unknown
    std::string frequencyGovernor = unknownFact;
    // True when the processors' frequency may change under a governor other than "performance".
    bool cpuScalingEnabled = false;
    std::vector<CacheFacts> caches;   // those of the first logical processor
    std::vector<double> loadAverage;  // 1, 5 and 15 minutes; empty where the system has none
    ProcessorIdentity processor;
};

using CpuidFunction = CpuidRegisters (*)(std::uint32_t leaf, std::uint32_t subleaf);

// The processor's identity as the given CPUID answers it.
ProcessorIdentity identifyProcessor(CpuidFunction cpuidOf);

// The base clock in MHz that CPUID leaf 0x16 reports; 0 on processors without that leaf (AMD's,
// older Intel ones). Windows has no other source that the program may use without a further DLL.
std::int64_t nominalMhz(CpuidFunction cpuidOf);

// `text` without the NULs and the white space around it, with which CPUID's brand string and the
// system's files pad their facts.
std::string trimmedFact(std::string text);

// Everything at once, from this machine.
MachineFacts describeMachine();

#ifndef _WIN32
// The facts that Linux keeps in /proc and /sys, read below `root` in place of "/", so that tests
// can hand over a tree of their own: clock, governor, caches. Leaves the other fields alone.
void readSystemFiles(const std::filesystem::path& root, MachineFacts& facts);

// "32K", "512K", "32768K", "1M" or plain bytes; 0 for text that is none of these.
std::int64_t cacheSizeBytes(const std::string& text);

// The number of processors in a sysfs CPU mask such as "0001" or "ffffffff,00000003".
std::int32_t processorsInMask(const std::string& mask);
#endif

}  // namespace platform
