// The system's answers that a test may give in place of the system's own: what only a fake can
// give, so that a test can play another processor, another Windows version, a failing random
// source or a clock of its own. Every member's default is the system's own answer, so
// `systemSeams() = {}` gives everything back.
//
// Each member is read in one place, the common file of its concern (processor.cpp,
// system_info.cpp, timer.cpp, random_source.cpp), before the system is asked; the files of each
// system hold the system's own answer alone. What the system says in files (/proc, the cgroup
// file systems) is not here: the functions that read them take the directory that stands for "/"
// as a parameter.
//
// Set on the main thread before any worker starts; workers only read them (the seed source asks
// CPUID, the version and rand_s while the workers construct their generators). The measured
// loops of the hardware generators never consult them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/processor.h"
#include "platform/windows_names.h"

namespace platform {

struct SystemSeams {
    using CpuidSource = CpuidRegisters (*)(std::uint32_t leaf, std::uint32_t subleaf);
    using HardwareRandom32Source = bool (*)(std::uint32_t& value);
    using VersionSource = void (*)(DWORD* major, DWORD* minor);
    using RandSSource = int (*)(unsigned int* value);
    using TickCountSource = DWORD (*)();
    using SystemRandomSource = bool (*)(void* buffer, std::size_t size);

    // What CPUID answers.
    CpuidSource cpuid = nullptr;
    // The 32-bit draw of hardwareRandom32, outside the measured loops.
    HardwareRandom32Source hardwareRandom32 = nullptr;
    // The version that GetVersionExA reports.
    VersionSource reportedVersion = nullptr;
    RandSSource randS = nullptr;
    TickCountSource tickCount = nullptr;
    // The system's random source behind systemRandomBytes.
    SystemRandomSource systemRandom = nullptr;
};

inline SystemSeams& systemSeams() {
    static SystemSeams seams;
    return seams;
}

}  // namespace platform
